#include "platform/Analytics.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/Json.h"

namespace tb {
namespace {

using Clock = std::chrono::steady_clock;

std::once_flag g_curlInit;

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines, size_t from) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    for (size_t i = from; i < lines.size(); ++i) out << lines[i] << '\n';
    out.flush();
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

/// Appends `lines` whole or not at all: a failed write (a full disk) is cut back to the length
/// the file had before, so it leaves no partial line for the next append to glue onto.
bool AppendLines(const std::string& path, const std::vector<std::string>& lines) {
  std::error_code ec;
  const std::uintmax_t before = std::filesystem::exists(path, ec) ? std::filesystem::file_size(path, ec) : 0;
  if (ec) return false;
  bool written = false;
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (const std::string& line : lines) out << line << '\n';
    out.flush();
    written = static_cast<bool>(out);
  }  // closed here: what the stream still held has gone out or been refused
  if (!written) std::filesystem::resize_file(path, before, ec);
  return written;
}

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

/// POSTs `body` as JSON; the HTTP status, or 0 when no answer came (with `error` set).
long Post(const std::string& url, const std::string& body, long timeoutSeconds, std::string& error) {
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) {
    error = "curl_easy_init failed";
    return 0;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
  long status = 0;
  if (CURLcode rc = curl_easy_perform(curl); rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  else error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return status;
}

/// A status that says the batch itself is wrong, so sending it again cannot help.
bool Rejected(long status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

}  // namespace

// The spool file belongs to the worker thread alone; the lock guards only the queue and the flags,
// so the game thread never waits on a file or the network.
struct AnalyticsSink::Impl {
  Options options;
  std::mutex mutex;
  std::condition_variable wake;      // the worker: new events, a flush or the stop
  std::condition_variable progress;  // Flush: the worker finished a pass
  std::vector<std::string> queue;    // event lines not yet in the spool
  Json session = Json::object();
  long long seq = 0;
  unsigned long long calls = 0;  // grows with every event and flush; the worker waits for a change
  bool stop = false;
  bool idle = true;       // nothing queued and nothing spooled is left to post
  bool flushing = false;  // a Flush waits: post now, not after the pause
  std::atomic<size_t> posted{0};
  std::thread worker;

  // Worker only.
  Clock::time_point nextTry{};
  std::chrono::milliseconds pause{0};
  bool failing = false;  // the last post failed (one log line per failing streak)

  void Log(const std::string& line) const {
    if (options.log) options.log(line);
  }

  /// Posts one batch from the head of the spool; false when nothing was taken (empty or failed).
  bool PostBatch() {
    std::vector<std::string> lines = ReadLines(options.spoolPath);
    if (lines.empty()) return false;
    Json events = Json::array();
    size_t taken = 0;
    for (; taken < lines.size() && events.size() < options.batchSize; ++taken) {
      Json event = Json::parse(lines[taken], nullptr, false);
      if (event.is_object()) events.push_back(std::move(event));
      else Log("analytics: dropped an unreadable spool line");
    }
    std::string error;
    const long status = events.empty() ? 200 : Post(options.collectorUrl, Json{{"events", events}}.dump(), options.timeoutSeconds, error);
    if (status >= 200 && status < 300) {
      posted += events.size();
    } else if (Rejected(status)) {
      Log("analytics: the collector rejected " + std::to_string(events.size()) + " events (HTTP " + std::to_string(status) +
          "); kept in " + options.spoolPath + ".rejected");
      AppendLines(options.spoolPath + ".rejected", std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(taken)));
    } else {
      if (!failing)
        Log("analytics: collector " + options.collectorUrl + " unavailable (" + (status ? "HTTP " + std::to_string(status) : error) +
            "); events wait in " + options.spoolPath);
      failing = true;
      pause = pause.count() == 0 ? options.retryPause : std::min(pause * 2, options.maxRetryPause);
      nextTry = Clock::now() + pause;
      return false;
    }
    failing = false;
    pause = std::chrono::milliseconds{0};
    if (!WriteLines(options.spoolPath, lines, taken))
      Log("analytics: cannot rewrite " + options.spoolPath + "; posted events may be sent again");
    return true;
  }

  void Run() {
    const bool post = !options.collectorUrl.empty();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      std::vector<std::string> batch;
      batch.swap(queue);
      const bool stopping = stop, urgent = flushing || stop;
      const unsigned long long seen = calls;
      lock.unlock();
      const bool wrote = batch.empty() || AppendLines(options.spoolPath, batch);
      if (!wrote) Log("analytics: cannot write " + options.spoolPath + "; events stay queued");
      bool more = post && !ReadLines(options.spoolPath).empty();
      bool sent = false;
      if (more && (urgent || Clock::now() >= nextTry)) {
        sent = PostBatch();
        more = !ReadLines(options.spoolPath).empty();
      }
      lock.lock();
      if (!wrote) queue.insert(queue.begin(), batch.begin(), batch.end());
      if (sent && more) continue;
      idle = queue.empty() && !more;
      progress.notify_all();
      // At the stop one attempt is made; what it could not send waits for the next run.
      if (stopping) break;
      auto changed = [&] { return stop || calls != seen; };
      if (more) wake.wait_until(lock, nextTry, changed);
      else wake.wait(lock, changed);
    }
    idle = true;
    progress.notify_all();
  }
};

AnalyticsSink::AnalyticsSink(Options options) : impl_(std::make_shared<Impl>()) {
  impl_->options = std::move(options);
  if (impl_->options.batchSize == 0) impl_->options.batchSize = 1;
  impl_->worker = std::thread([impl = impl_] { impl->Run(); });
}

AnalyticsSink::~AnalyticsSink() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->stop = true;
  }
  impl_->wake.notify_all();
  impl_->worker.join();
}

void AnalyticsSink::StartSession(const std::string& appKey, const std::string& channel, const std::string& device) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const auto started = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  impl_->session = Json{{"appKey", appKey}, {"channel", channel}, {"device", device},
                        {"session", device + "-" + std::to_string(started.count())}};
  impl_->seq = 0;
}

void AnalyticsSink::OnEvent(const std::string& name, const Params& params) {
  Json p = Json::object();
  for (const auto& [key, value] : params) std::visit([&, &k = key](auto v) { p[k] = v; }, value);
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Json event = impl_->session;
    event["seq"] = ++impl_->seq;
    event["time"] = now.count();
    event["name"] = name;
    event["params"] = std::move(p);
    impl_->queue.push_back(event.dump());
    impl_->idle = false;
    ++impl_->calls;
  }
  impl_->wake.notify_all();
}

void AnalyticsSink::EndSession() { impl_->wake.notify_all(); }

bool AnalyticsSink::Flush(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  impl_->flushing = true;
  impl_->idle = false;
  ++impl_->calls;
  impl_->wake.notify_all();
  const bool done = impl_->progress.wait_for(lock, timeout, [&] { return impl_->idle; });
  impl_->flushing = false;
  return done;
}

std::size_t AnalyticsSink::Posted() const {
  return impl_->posted;
}

}  // namespace tb
