#pragma once
// Child processes for tests and benchmarks that run real servers or the client binary.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tbtest {

struct SpawnOptions {
  bool ownGroup = false;   ///< a process group of its own, so the whole tree can be signalled
  bool appendOut = false;  ///< append to the output file instead of truncating it
};

/// Starts `argv` (looked up on PATH) with extra environment entries; stdout and stderr go to
/// `outPath` (empty: /dev/null). The child's pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                   const std::string& outPath, SpawnOptions options = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (auto& e : extraEnv) env.push_back(e);
  std::vector<char*> envp, args;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (auto& s : argCopy) args.push_back(s.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  std::string out = outPath.empty() ? "/dev/null" : outPath;
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | (options.appendOut ? O_APPEND : O_TRUNC), 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (options.ownGroup) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
  }
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &files, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

/// Polls `done` until it holds; false when `timeout` passed first.
template <class Done>
bool WaitUntil(const Done& done, std::chrono::milliseconds timeout, std::chrono::milliseconds poll = std::chrono::milliseconds(20)) {
  for (auto deadline = std::chrono::steady_clock::now() + timeout; !done(); std::this_thread::sleep_for(poll))
    if (std::chrono::steady_clock::now() >= deadline) return false;
  return true;
}

/// The exit code, or -1 when the process did not end in time (it is killed then) or died of a signal.
inline int WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
  int status = 0;
  if (WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout, std::chrono::milliseconds(10)))
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

}  // namespace tbtest
