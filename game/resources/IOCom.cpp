/*
 * Loads built-in resources by prefixing their path, and reads text by URL while blocking the
 * calling thread. LoadIO opens a Request, polls it until it is done or the poll limit is reached,
 * and returns the text it holds by then. OpenDefault picks the kind of request from the URL's
 * prefix: a file is read in full by the constructor, while HTTP text arrives between polls.
 */
#include "resources/IOCom.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "platform/Http.h"

namespace {

// A local file is read at once; a missing file is a finished read with no text, as the web
// client of the original engine answered.
class FileRequest : public IOCom::Request {
 public:
  explicit FileRequest(const std::string& path) {
    if (!engine::Resources::ReadWholeFile(path, text_)) engine::Log::Warning("LoadIO cannot read " + path);
  }
  bool Done() override { return true; }
  std::string Text() override { return text_; }

 private:
  std::string text_;
};

class HttpRequest : public IOCom::Request {
 public:
  explicit HttpRequest(const std::string& url) : get_(url) {}
  bool Done() override {
    // A failure counts as done so that the poll loop stops; reported_ keeps repeated Done calls
    // from logging it again.
    if (get_.GetState() == tb::HttpGet::State::Failed) {
      if (!reported_) engine::Log::Warning("LoadIO " + get_.Url() + ": " + get_.Error());
      reported_ = true;
      return true;
    }
    return get_.GetState() == tb::HttpGet::State::Done;
  }
  std::string Text() override {
    // Adds what TakeText hands over to the text kept so far, so a later call still returns the
    // earlier part.
    text_ += get_.TakeText();
    return text_;
  }

 private:
  tb::HttpGet get_;
  std::string text_;
  bool reported_ = false;
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

IOCom& IOCom::Instace() {
  static IOCom instance;
  return instance;
}

const engine::Template* IOCom::LoadResource(const std::string& path) const {
  return engine::Resources::LoadTemplate("DynamicLoad/" + path);
}

const engine::Sprite* IOCom::LoadSprite(const std::string& path) const {
  return engine::Resources::LoadSprite("DynamicLoad/" + path);
}

const engine::Material* IOCom::LoadMaterial(const std::string& path) const {
  return engine::Resources::LoadMaterial("DynamicLoad/" + path);
}

std::unique_ptr<IOCom::Request> IOCom::OpenDefault(const std::string& url) {
  if (StartsWith(url, "http://") || StartsWith(url, "https://")) return std::make_unique<HttpRequest>(url);
  if (StartsWith(url, "file://")) return std::make_unique<FileRequest>(url.substr(7));
  return std::make_unique<FileRequest>(url);
}

std::string IOCom::LoadIO(const std::string& path) {
  std::unique_ptr<Request> request = Open(path);
  // A replaced factory may return null, which reads as empty text.
  if (!request) return {};
  int polls = 0;
  while (!request->Done() && polls < kMaxPolls) {
    if (_sleeper)
      _sleeper(kPollMilliseconds);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    ++polls;
  }
  std::string text = request->Text();
  // Done is asked once more because the read may have finished during the last sleep.
  if (polls >= kMaxPolls && !request->Done())
    engine::Log::Warning("LoadIO gave up on " + path + " after " + std::to_string(polls) + " polls");
  engine::Log::Debug(text);  // whole files: the log file keeps them, the terminal does not
  return text;
}
