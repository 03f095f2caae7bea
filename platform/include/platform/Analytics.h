#pragma once
// The analytics sink: named events with integer or real parameters, recorded for one session
// (application key, channel, device). Every event is appended to a JSON-lines spool file; with
// a collector URL a worker thread posts the spooled events in batches (HTTP POST of
// {"events": [...]}) and drops them from the file once the collector has answered 2xx. A
// collector that is down or failing keeps them in the file, retried with a growing pause, so
// nothing is lost and the caller never waits on the network.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tb {

class AnalyticsSink {
 public:
  /// One parameter value: an integer or a real.
  using Value = std::variant<int, double>;
  /// Parameters in the order they were added.
  using Params = std::vector<std::pair<std::string, Value>>;

  struct Options {
    /// The JSON-lines file of events not yet taken by the collector (created when missing).
    std::string spoolPath;
    /// Where batches are posted; empty keeps every event in the spool file.
    std::string collectorUrl;
    /// Events per POST at most.
    std::size_t batchSize = 50;
    /// Pause after a failed post; doubled per failure up to maxRetryPause.
    std::chrono::milliseconds retryPause{500};
    std::chrono::milliseconds maxRetryPause{30000};
    long timeoutSeconds = 5;
    /// Called on the worker thread with a line about a failure or a rejected batch.
    std::function<void(const std::string&)> log;
  };

  explicit AnalyticsSink(Options options);
  /// Writes what is queued to the spool and, with a collector, tries one last post.
  ~AnalyticsSink();
  AnalyticsSink(const AnalyticsSink&) = delete;
  AnalyticsSink& operator=(const AnalyticsSink&) = delete;

  /// Starts the session every later event is recorded under.
  void StartSession(const std::string& appKey, const std::string& channel, const std::string& device);
  /// Records one event (main thread; returns at once).
  void OnEvent(const std::string& name, const Params& params = {});
  /// Ends the session: queued events are written to the spool.
  void EndSession();

  /// Blocks until everything queued so far is in the spool and, with a collector, every
  /// spooled event has been posted, or `timeout` passes; true when nothing is left to send.
  bool Flush(std::chrono::milliseconds timeout);
  /// Events the collector has taken since start-up.
  std::size_t Posted() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace tb
