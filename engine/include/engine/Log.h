#pragma once
// The engine log: plain lines to stderr and, when set, a file; errors marked "ERROR ". Debug
// lines (bulky detail such as whole files read) go to the file and the sinks only.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

namespace Log {
void Debug(std::string_view line);
void Info(std::string_view line);
void Warning(std::string_view line);
void Error(std::string_view line);
void Write(LogLevel level, std::string_view line);
/// Appends every line to `path` as well (empty closes the file).
void SetFile(const std::string& path);
/// Silences stderr (tests keep sinks and the file).
void SetQuiet(bool quiet);
using Sink = std::function<void(LogLevel, const std::string&)>;
/// Adds a receiver of every line; returns an id for RemoveSink.
int AddSink(Sink sink);
void RemoveSink(int id);
}  // namespace Log

/// Collects log lines while it lives (tests). Lines may arrive from platform threads.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  /// A copy of the lines so far.
  std::vector<std::string> lines() const;
  bool Contains(std::string_view text) const;
  int Count(std::string_view text) const;
  void Clear();

 private:
  int id_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace engine
