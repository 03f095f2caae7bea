/*
 * Sends log lines to stderr, an optional file and the registered sinks, all from one process-wide
 * state. One lock covers stderr, the file and the quiet flag, another the sinks; Write takes them
 * in turn, not nested. LogCapture is a sink with its own lock that keeps lines in memory for
 * searching.
 */
#include "engine/Log.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;  // lines may come from platform threads
  // Held while sinks run, so a sink is never removed (and its owner gone) during a call.
  std::recursive_mutex sinkMutex;
  std::ofstream file;
  bool quiet = false;
  int nextSink = 1;
  std::map<int, Log::Sink> sinks;
};

// Built on first use, so logging already works during static initialisation elsewhere.
LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

namespace Log {

void Write(LogLevel level, std::string_view line) {
  LogState& s = State();
  std::string text = level == LogLevel::Error ? "ERROR " + std::string(line)
                     : level == LogLevel::Warning ? "WARN " + std::string(line)
                                                  : std::string(line);
  {
    std::lock_guard lock(s.mutex);
    // Debug lines skip stderr but still reach the file and the sinks; quiet mutes stderr alone.
    if (!s.quiet && level != LogLevel::Debug) std::cerr << text << '\n';
    if (s.file.is_open()) s.file << text << '\n' << std::flush;
  }
  std::lock_guard sinkLock(s.sinkMutex);
  // Sinks get the line without its ERROR or WARN prefix, since the level is passed beside it.
  for (auto& [id, sink] : s.sinks) sink(level, std::string(line));
}

void Debug(std::string_view line) { Write(LogLevel::Debug, line); }
void Info(std::string_view line) { Write(LogLevel::Info, line); }
void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Error(std::string_view line) { Write(LogLevel::Error, line); }

// An empty path just closes the current file; otherwise lines are appended to what the file holds.
void SetFile(const std::string& path) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file.is_open()) s.file.close();
  if (!path.empty()) {
    s.file.open(path, std::ios::app);
    if (!s.file) std::cerr << "ERROR cannot open log file " << path << '\n';
  }
}

void SetQuiet(bool quiet) {
  std::lock_guard lock(State().mutex);
  State().quiet = quiet;
}

int AddSink(Sink sink) {
  LogState& s = State();
  std::lock_guard lock(s.sinkMutex);
  int id = s.nextSink++;
  s.sinks[id] = std::move(sink);
  return id;
}

// Waits while another thread is running the sinks.
void RemoveSink(int id) {
  std::lock_guard lock(State().sinkMutex);
  State().sinks.erase(id);
}

}  // namespace Log

LogCapture::LogCapture() {
  id_ = Log::AddSink([this](LogLevel, const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  });
}
// Unregisters before the members are destroyed, because the sink writes to them through the
// captured this.
LogCapture::~LogCapture() { Log::RemoveSink(id_); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

// Counts lines, not occurrences: a line holding the text twice adds 1.
int LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& l : lines_)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace engine
