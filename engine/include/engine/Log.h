#pragma once
// The engine log: plain lines to stderr and, when set, a file; errors marked "ERROR ". Debug
// lines (bulky detail such as whole files read) go to the file and the sinks only. A program run
// by a person puts the terminal in people mode: there only notices, warnings and errors appear,
// each warning or error once (lines that differ only in their numbers count as one) with the
// number of repeats at the end of the run; every line still goes to the file unchanged.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Notice, Warning, Error };

/// Where a line goes besides the file and the sinks.
enum class LogTo { Everywhere, NotTerminal };

namespace Log {
void Debug(std::string_view line);
void Info(std::string_view line);
/// A line for the person at the terminal (what happened, what comes next); never counted as a repeat.
void Notice(std::string_view line);
void Warning(std::string_view line);
void Error(std::string_view line);
void Write(LogLevel level, std::string_view line, LogTo to = LogTo::Everywhere);
/// Appends every line to `path` as well (empty closes the file); `truncate` starts it empty.
void SetFile(const std::string& path, bool truncate = false);
/// The file set by SetFile; empty when none.
std::string FilePath();
/// People mode of the terminal (see above); off by default (tests see every line).
void SetForPeople(bool on);
/// In people mode: writes "… (N more)" for every warning or error that repeated, once.
void FlushRepeats();
/// Silences stderr (tests keep sinks and the file).
void SetQuiet(bool quiet);
using Sink = std::function<void(LogLevel, const std::string&)>;
/// Adds a receiver of every line; returns an id for RemoveSink.
int AddSink(Sink sink);
void RemoveSink(int id);
}  // namespace Log

/// While it lives, whatever libraries write to the process's stderr (SDL's and ALSA's chatter
/// while they start) goes to the log file instead, or nowhere when there is none.
class StderrToLogFile {
 public:
  StderrToLogFile();
  ~StderrToLogFile();
  StderrToLogFile(const StderrToLogFile&) = delete;
  StderrToLogFile& operator=(const StderrToLogFile&) = delete;

 private:
  int saved_ = -1;
};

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
