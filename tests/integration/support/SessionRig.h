#pragma once
// The real local server on free loopback ports and the real client binary, for the integration
// and window tests: start and stop the server (one per suite: ServerSuite), make a streaming
// assets folder that names its gate, run build/tilebrawl, wait for its log lines and end it.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/EngineTest.h"
#include "support/Files.h"
#include "support/Loopback.h"
#include "support/Process.h"

namespace tbit {

using tbtest::FreePortBlock;
using tbtest::ReadFile;
using tbtest::Spawn;
using tbtest::WaitExit;

using namespace std::chrono_literals;

inline int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

/// A port base N whose ports N .. N + 99 were all free a moment ago; 0 when none was found.
inline int FreePortBase() { return FreePortBlock(100); }

/// The local server (scripts/server) on free ports with its own data folder.
class LocalServer {
 public:
  ~LocalServer() { Stop(); }

  /// Starts on a fresh port base (or the one used before, for a restart) with extra
  /// TB_<NAME>=value settings; a restart without any keeps those of the first start, so the
  /// tests after it find the server they were given. False when it did not come up.
  bool Start(std::vector<std::string> settings = {}) {
    if (settings.empty()) settings = startSettings;
    startSettings = settings;
    std::string out = dir.str() + "/start.out";
    if (portBase == 0) portBase = FreePortBase();
    if (portBase == 0) {
      std::ofstream(out) << tbtest::NoFreePortsLine(tbtest::TestPortRange(), 100) << "\n";
      return false;
    }
    pid_t pid = Spawn({std::string(TB_SOURCE_ROOT) + "/scripts/server", "start", "--port-base", std::to_string(portBase),
                       "--data", dir.str() + "/data"},
                      settings, out);
    if (pid < 0 || WaitExit(pid, 60s) != 0) return false;
    std::istringstream line(ReadFile(out));
    std::string word;
    line >> word >> gateHost >> gatePort;
    running = word == "gate" && gatePort > 0;
    return running;
  }

  void Stop() {
    if (!running) return;
    pid_t pid = Spawn({std::string(TB_SOURCE_ROOT) + "/scripts/server", "stop", "--data", dir.str() + "/data"}, {}, "");
    if (pid >= 0) WaitExit(pid, 30s);
    running = false;
  }

  /// Kills every server process of this data folder at once, as a crash would.
  void Kill() {
    for (auto& entry : std::filesystem::directory_iterator(dir.path() / "data" / "run")) {
      std::string name = entry.path().filename().string();
      if (!name.ends_with(".pid") && !name.ends_with(".pid.start")) continue;
      pid_t pid = std::atoi(ReadFile(entry.path().string()).c_str());
      if (pid > 0) kill(pid, SIGKILL);
    }
    Stop();  // clears what is left of the run folder
  }

  /// Sends `signal` to every server process of this data folder (SIGSTOP: a server that goes
  /// silent without closing its connections; SIGCONT: back).
  void Signal(int signal) {
    for (auto& entry : std::filesystem::directory_iterator(dir.path() / "data" / "run")) {
      if (!entry.path().filename().string().ends_with(".pid")) continue;
      pid_t pid = std::atoi(ReadFile(entry.path().string()).c_str());
      if (pid > 0) kill(pid, signal);
    }
  }

  /// A streaming assets folder whose Config.json names this server's gate.
  std::string StreamingAssets() {
    auto assets = dir.path() / "StreamingAssets";
    if (!std::filesystem::exists(assets)) {
      std::filesystem::create_directories(assets);
      std::filesystem::create_symlink(std::string(TB_SOURCE_ROOT) + "/content/StreamingAssets/Config", assets / "Config");
      std::ofstream(assets / "Config.json") << R"({"VersionShow": "it", "IP": ")" << gateHost << R"(", "PORT": )" << gatePort
                                            << R"(, "VersionRes1": 1, "VersionRes2": 0, "VersionRes3": 0, "AnalyticsUrl": ")"
                                            << CollectorUrl() << R"(", "AnalyticsKey": "7f3c2a9e4b1d4c8e9a6f0b2d5e8c1a47",)"
                                            << R"( "AnalyticsChannel": "it"})";
    }
    return assets.string();
  }

  /// The analytics collector of this server (port base + 90, the server's collectorPortOffset).
  std::string CollectorUrl() const { return "http://127.0.0.1:" + std::to_string(portBase + kCollectorPortOffset) + "/events"; }
  static constexpr int kCollectorPortOffset = 90;

  /// The server's own log lines (every server of the layout).
  std::string Logs() const {
    std::string all;
    for (auto& entry : std::filesystem::directory_iterator(dir.path() / "data" / "logs")) all += ReadFile(entry.path().string());
    return all;
  }

  tbtest::TempDir dir;
  int portBase = 0;
  std::string gateHost;
  int gatePort = 0;
  bool running = false;
  std::vector<std::string> startSettings;  ///< TB_<NAME>=value settings of the last start
};

/// The command line of build/tilebrawl headless on the real clock against `server`, its stored
/// settings in `dir`/data, quitting after `seconds` of game clock at the latest, then `extra`.
inline std::vector<std::string> HeadlessClientArgs(LocalServer& server, const std::string& deviceId,
                                                   const std::string& dir, const std::string& logPath, double seconds,
                                                   const std::vector<std::string>& extra) {
  std::vector<std::string> args = {TB_CLIENT_BINARY, "--headless", "--clock", "real", "--device-id", deviceId,
                                   "--persistent-data", dir + "/data", "--streaming-assets", server.StreamingAssets(),
                                   "--log", logPath, "--quit-after", std::to_string(seconds)};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

/// The start of the client's line of the signed-in account.
inline const std::string kAccountLine = "\naccount ";

/// The fields of the client's "account" line: uid, gold, role/skin in use, owned "role:skins".
struct Account {
  std::string uid;
  int gold = -1;
  std::string use;
  std::string owned;
};

/// The account line of `log`, none before the log-in.
inline std::optional<Account> AccountIn(const std::string& log) {
  size_t at = log.find(kAccountLine);
  if (at == std::string::npos) return std::nullopt;
  std::string line = log.substr(at + 1, log.find('\n', at + 1) - at - 1);
  Account a;
  std::istringstream in(line);
  std::string word;
  in >> word >> a.uid >> word >> a.gold >> word >> a.use >> word;
  std::getline(in, a.owned);
  if (!a.owned.empty() && a.owned.front() == ' ') a.owned.erase(0, 1);
  return a;
}

/// One running client binary, watched through its log file; it is killed when it goes out of
/// scope.
class LiveClient {
 public:
  /// Makes the command line from the client's folder and log file.
  using CommandLine = std::function<std::vector<std::string>(const std::string& folder, const std::string& logPath)>;

  /// Headless on the real clock against `server`, quitting after `quitAfterSeconds` of game
  /// clock at the latest.
  LiveClient(LocalServer& server, const std::string& device, const std::vector<std::string>& extra,
             double quitAfterSeconds = 40)
      : LiveClient(server, "live", {}, [&](const std::string& folder, const std::string& log) {
          return HeadlessClientArgs(server, device, folder, log, quitAfterSeconds, extra);
        }) {}
  /// Any command line, with extra environment entries; the folder is `kind` and a counter below
  /// the server's.
  LiveClient(LocalServer& server, const std::string& kind, const std::vector<std::string>& env, const CommandLine& args) {
    static int counter = 0;
    base = server.dir.str() + "/" + kind + std::to_string(++counter);
    std::filesystem::create_directories(base + "/data");
    logPath = base + "/client.log";
    pid = Spawn(args(base, logPath), env, base + "/stderr.txt");
  }
  ~LiveClient() { Kill(); }

  std::string Log() const { return ReadFile(logPath); }
  /// Waits until the log holds `text` at least `times` times; false after `seconds`. (The whole
  /// log is read each time: every 50 ms is often enough and leaves the cores to the clients.)
  bool WaitFor(const std::string& text, double seconds, int times = 1) const {
    return tbtest::WaitUntil([&] { return CountOf(Log(), text) >= times; },
                             std::chrono::milliseconds(static_cast<int>(seconds * 1000)), 50ms);
  }
  std::string Uid() const {
    auto a = AccountIn(Log());
    return a ? a->uid : "";
  }
  /// Ends the run as a person at the terminal would (SIGTERM or SIGINT, a clean quit): its exit
  /// code, -1 when it did not end within 20 s (it is killed then).
  int Quit(int signal = SIGTERM) {
    if (pid <= 0) return -1;
    kill(pid, signal);
    int code = WaitExit(pid, 20s);
    pid = -1;
    return code;
  }
  /// Ends the run at once, as a crash would: the server sees the connection drop.
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    WaitExit(pid, 5s);
    pid = -1;
  }

  pid_t pid = -1;
  std::string base;  ///< this client's folder (data, log)
  std::string logPath;
};

/// One headless run of the client binary that has ended.
struct ClientRun {
  bool saw = false;  ///< the log held the awaited text
  int exitCode = -1;
  std::string log;
};

/// Runs build/tilebrawl headless against `server` until its log holds `until` (at most
/// `seconds`), then quits it cleanly.
inline ClientRun RunClientUntil(LocalServer& server, const std::string& deviceId, const std::string& until, double seconds,
                                const std::vector<std::string>& extraArgs = {}) {
  LiveClient client(server, deviceId, extraArgs, seconds + 30);
  ClientRun run;
  run.saw = client.WaitFor(until, seconds);
  run.exitCode = client.Quit();
  run.log = client.Log();
  return run;
}

/// Runs build/tilebrawl headless against `server` until it has signed in (its account line, at
/// most `seconds`), then quits it cleanly.
inline ClientRun RunClient(LocalServer& server, const std::string& deviceId, double seconds,
                           const std::vector<std::string>& extraArgs = {}) {
  return RunClientUntil(server, deviceId, kAccountLine, seconds, extraArgs);
}

/// Base of a test suite whose tests share one local server (`server`): started before the
/// suite's first test with `Suite::ServerSettings()` (TB_<NAME>=value entries), unless
/// `Suite::kStartServer` is false (the suite starts it itself), and stopped after its last.
/// A server that did not come up fails every test of the suite.
template <class Suite>
class ServerSuite : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    server = new LocalServer();
    if (Suite::kStartServer) server->Start(Suite::ServerSettings());
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  static std::vector<std::string> ServerSettings() { return {}; }
  static constexpr bool kStartServer = true;

 protected:
  void SetUp() override {
    if (Suite::kStartServer && !server->running) FAIL() << "the local server did not start\n" << ReadFile(server->dir.str() + "/start.out");
  }

  /// The suite's server; owned here from the suite's start to its end.
  static inline LocalServer* server = nullptr;
};

}  // namespace tbit
