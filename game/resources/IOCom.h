#pragma once
// Loading of the application's built-in resources below "DynamicLoad/" and blocking text
// reads by URL (plain paths, file:// and http:// URLs).
#include <functional>
#include <memory>
#include <string>

namespace engine {
class Template;
struct Sprite;
struct Material;
}  // namespace engine

class IOCom {
 public:
  /// One text read in progress; the reader polls it.
  class Request {
   public:
    virtual ~Request() = default;
    virtual bool Done() = 0;
    /// What has arrived so far (the whole text once Done).
    virtual std::string Text() = 0;
  };
  using RequestFactory = std::function<std::unique_ptr<Request>(const std::string& url)>;
  /// Sleeps the calling thread for the given milliseconds between polls.
  using Sleeper = std::function<void(int milliseconds)>;

  static constexpr int kPollMilliseconds = 100;
  static constexpr int kMaxPolls = 200;  // 20 seconds

  /// The service of the run, created on first use.
  static IOCom& Instace();

  /// The template "DynamicLoad/" + path; null when missing. Owned by the resource cache.
  const engine::Template* LoadResource(const std::string& path) const;
  /// The sprite "DynamicLoad/" + path; null when missing.
  const engine::Sprite* LoadSprite(const std::string& path) const;
  /// The material "DynamicLoad/" + path; null when missing.
  const engine::Material* LoadMaterial(const std::string& path) const;

  /// Reads the text at `path`, blocking: polls every 100 ms up to 200 times, logs the text and
  /// returns what arrived (empty or partial when the read did not finish). Never fails.
  std::string LoadIO(const std::string& path);

  /// Replaces where reads come from and how the poll waits (tests); empty restores the default.
  void SetRequestFactory(RequestFactory factory) { _factory = std::move(factory); }
  void SetSleeper(Sleeper sleeper) { _sleeper = std::move(sleeper); }

  /// Starts a read of `url` from the configured source (the default unless a test replaced it).
  std::unique_ptr<Request> Open(const std::string& url) const { return _factory ? _factory(url) : OpenDefault(url); }

  /// The default reader: files for plain paths and file:// URLs, HTTP for http(s):// URLs.
  static std::unique_ptr<Request> OpenDefault(const std::string& url);

 private:
  RequestFactory _factory;
  Sleeper _sleeper;
};
