#pragma once
// The small real Pomelo application of tests/fixtures/pomelo-app: a master and two frontends,
// "gate" (plain routes) and "dgate" (route dictionary), on free loopback ports, in a process
// group of their own so that stopping it leaves nothing behind.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/Files.h"
#include "support/Loopback.h"
#include "support/Process.h"

namespace tbtest {

class PomeloFixtureApp {
 public:
  ~PomeloFixtureApp() { Stop(); }

  /// Starts the app and waits until both frontends accept connections; false when it did not
  /// come up (its output is then in Log()).
  bool Start() {
    masterPort = FreePort();
    gatePort = FreePort();
    dgatePort = FreePort();
    char logTemplate[] = "/tmp/pomelo-app-XXXXXX";
    const int logFd = mkstemp(logTemplate);
    if (logFd < 0) return false;
    close(logFd);
    logPath = logTemplate;
    pid = Spawn({"node", std::string(TB_SOURCE_ROOT) + "/tests/fixtures/pomelo-app/app.js"},
                {"TB_MASTER_PORT=" + std::to_string(masterPort), "TB_GATE_PORT=" + std::to_string(gatePort),
                 "TB_DGATE_PORT=" + std::to_string(dgatePort)},
                logPath, {.ownGroup = true, .appendOut = true});
    if (pid < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Listening(gatePort) && Listening(dgatePort)) return true;
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void Stop() {
    if (pid > 0) {
      kill(-pid, SIGTERM);  // the group we created: master and its children
      int status = 0;
      for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
      pid = -1;
    }
    if (!logPath.empty()) unlink(logPath.c_str());
    logPath.clear();
  }

  /// What the app wrote so far.
  std::string Log() const { return ReadFile(logPath); }

  pid_t pid = -1;
  std::uint16_t masterPort = 0, gatePort = 0, dgatePort = 0;
  std::string logPath;
};

}  // namespace tbtest
