/*
 * Sends each log line to up to three places: the terminal, an optional log file and registered
 * sinks. One shared state holds the settings, with one lock for terminal and file and another for
 * sinks. In people mode, repeated warnings and errors are shown once and counted until
 * FlushRepeats prints the totals. Two helpers live for a scope: one points stderr at the log file,
 * the other collects lines through a sink.
 */
#include "engine/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;  // lines may come from platform threads
  // Held while sinks run, so a sink is never removed (and its owner gone) during a call.
  std::recursive_mutex sinkMutex;
  std::ofstream file;
  std::string filePath;
  bool quiet = false;
  bool forPeople = false;
  // People mode: warnings and errors by shape, in first-seen order, with the first text and the
  // times seen.
  struct Repeat {
    std::string text;
    int times = 0;
  };
  std::map<std::string, size_t> repeatIndex;
  std::vector<Repeat> repeats;
  int nextSink = 1;
  std::map<int, Log::Sink> sinks;
};

// Built on first use, so logging also works while other static objects are being set up.
LogState& State() {
  static LogState state;
  return state;
}

// A line with every run of digits replaced by one '#': lines that differ only in their
// numbers (ports, ids, counts) are the same message to a person.
std::string Shape(std::string_view text) {
  // For example, "port 8080 id 7" becomes "port # id #". A '#' already in the text absorbs digits
  // that follow it.
  std::string shape;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
      shape += text[i];
    } else if (shape.empty() || shape.back() != '#') {
      shape += '#';
    }
  }
  return shape;
}

// Whether a line is for the terminal, and counts it; with s.mutex held.
bool ToTerminal(LogState& s, LogLevel level, const std::string& text) {
  if (s.quiet || level == LogLevel::Debug) return false;
  if (!s.forPeople) return true;
  if (level == LogLevel::Notice) return true;
  if (level == LogLevel::Info) return false;
  // A new shape gets the next position in repeats; a known one keeps its own. Only the first
  // sighting answers true. The text already carries its level prefix, so a warning and an error
  // with the same words count apart.
  auto [it, fresh] = s.repeatIndex.try_emplace(Shape(text), s.repeats.size());
  if (fresh) s.repeats.push_back({text, 0});
  return ++s.repeats[it->second].times == 1;
}

}  // namespace

namespace Log {

void Write(LogLevel level, std::string_view line, LogTo to) {
  LogState& s = State();
  std::string text = level == LogLevel::Error ? "ERROR " + std::string(line)
                     : level == LogLevel::Warning ? "WARN " + std::string(line)
                                                  : std::string(line);
  {
    // This lock ends before the sinks run, so a sink may itself log without blocking on it.
    std::lock_guard lock(s.mutex);
    if (to == LogTo::Everywhere && ToTerminal(s, level, text)) std::cerr << text << '\n';
    // Flushed line by line, so the file is up to date if the process dies.
    if (s.file.is_open()) s.file << text << '\n' << std::flush;
  }
  std::lock_guard sinkLock(s.sinkMutex);
  // Sinks get every level, without the prefix, even when the terminal is quiet.
  for (auto& [id, sink] : s.sinks) sink(level, std::string(line));
}

void Debug(std::string_view line) { Write(LogLevel::Debug, line); }
void Info(std::string_view line) { Write(LogLevel::Info, line); }
void Notice(std::string_view line) { Write(LogLevel::Notice, line); }
void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Error(std::string_view line) { Write(LogLevel::Error, line); }

// An empty path just closes the current file.
void SetFile(const std::string& path, bool truncate) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file.is_open()) s.file.close();
  s.filePath.clear();
  if (!path.empty()) {
    s.file.open(path, truncate ? std::ios::trunc : std::ios::app);
    // Written straight to stderr, because Error would try to take the mutex already held here.
    if (!s.file) std::cerr << "ERROR cannot open log file " << path << '\n';
    else s.filePath = path;
  }
}

std::string FilePath() {
  std::lock_guard lock(State().mutex);
  return State().filePath;
}

void SetForPeople(bool on) {
  std::lock_guard lock(State().mutex);
  State().forPeople = on;
}

void FlushRepeats() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.forPeople || s.quiet) return;
  // The first sighting was already printed, so a message seen five times shows "4 more".
  for (LogState::Repeat& r : s.repeats)
    if (r.times > 1) std::cerr << r.text << " \u2026 (" << r.times - 1 << " more)\n";
  // Both are cleared together because the index holds positions in repeats. Afterwards a known
  // message prints again.
  s.repeats.clear();
  s.repeatIndex.clear();
}

void SetQuiet(bool quiet) {
  std::lock_guard lock(State().mutex);
  State().quiet = quiet;
}

int AddSink(Sink sink) {
  LogState& s = State();
  std::lock_guard lock(s.sinkMutex);
  // Ids are not reused, so an old id cannot remove a newer sink.
  int id = s.nextSink++;
  s.sinks[id] = std::move(sink);
  return id;
}

void RemoveSink(int id) {
  std::lock_guard lock(State().sinkMutex);
  State().sinks.erase(id);
}

}  // namespace Log

StderrToLogFile::StderrToLogFile() {
  // Text still buffered belongs to the old stderr and must leave before the switch.
  std::cerr.flush();
  std::fflush(stderr);
  const std::string path = Log::FilePath();
  // Without O_CREAT the file must already exist. O_APPEND keeps these writes at the end, beside
  // those of the log's own stream.
  const int target = open(path.empty() ? "/dev/null" : path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (target < 0) return;
  saved_ = dup(STDERR_FILENO);
  if (saved_ >= 0) dup2(target, STDERR_FILENO);
  // The duplicate on stderr keeps the file open, so this descriptor is no longer needed.
  close(target);
}

StderrToLogFile::~StderrToLogFile() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

LogCapture::LogCapture() {
  // The sink holds this object's address, so the capture must stay in place until its destructor
  // removes the sink.
  id_ = Log::AddSink([this](LogLevel, const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  });
}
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

// Counts lines, not occurrences: a line holding the text twice adds one. An empty text matches
// every line.
int LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& l : lines_)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace engine
