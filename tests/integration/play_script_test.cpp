// scripts/play as a person runs it on a machine without a display, twice at once on two port
// bases: one starts its own server, the other finds one running on its port base and uses it;
// each plays headless by itself, posts its analytics to its own server's collector and stops
// only a server it started.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <filesystem>

#include "integration/support/Collector.h"
#include "integration/support/SessionRig.h"

using namespace tbit;

namespace {

/// One scripts/play run; `server` names its port base and data folder (the script starts it).
struct PlayRun {
  LocalServer server;
  std::string device, base, out;
  pid_t pid = -1;

  explicit PlayRun(const std::string& deviceId) : device(deviceId) {
    server.portBase = FreePortBase();
    base = server.dir.str() + "/client";
    out = server.dir.str() + "/play.out";
    std::filesystem::create_directories(base);
  }
  ~PlayRun() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      WaitExit(pid, std::chrono::seconds(5));
      // A script killed before its end leaves its server to this stop.
      pid_t stop = Spawn({std::string(TB_SOURCE_ROOT) + "/scripts/server", "stop", "--data", server.dir.str() + "/data"}, {}, "");
      if (stop > 0) WaitExit(stop, std::chrono::seconds(30));
    }
  }
  void Start() {
    const std::string build = std::filesystem::path(TB_CLIENT_BINARY).parent_path().string();
    pid = Spawn({std::string(TB_SOURCE_ROOT) + "/scripts/play", "--matches", "1", "--device-id", device, "--persistent-data",
                 base + "/data", "--log", base + "/client.log"},
                {"DISPLAY=", "WAYLAND_DISPLAY=", "TB_PORT_BASE=" + std::to_string(server.portBase),
                 "TB_SERVER_DATA=" + server.dir.str() + "/data", "TB_BUILD_DIR=" + build, "TB_MATCH_SECONDS=10"},
                out);
  }
  std::string Out() const { return ReadFile(out); }
  std::string Log() const { return ReadFile(base + "/client.log"); }
};

}  // namespace

TEST(PlayScript, TwoHeadlessRunsOnTwoPortBasesBothFinishAndPostToTheirOwnCollectors) {
  PlayRun a("it-play-a"), b("it-play-b");
  ASSERT_NE(a.server.portBase, 0);
  ASSERT_NE(b.server.portBase, 0);
  ASSERT_NE(a.server.portBase, b.server.portBase);
  // Someone already runs the server of b's port base.
  ASSERT_TRUE(b.server.Start({"TB_MATCH_SECONDS=10"})) << ReadFile(b.server.dir.str() + "/start.out");
  // The second starts once the first has built and started its server, so the two builds of
  // one build folder do not overlap.
  a.Start();
  ASSERT_TRUE(tbtest::WaitUntil([&] { return a.Out().find("play: gate") != std::string::npos; }, std::chrono::seconds(240)))
      << a.Out();
  b.Start();
  for (PlayRun* run : {&a, &b}) {
    SCOPED_TRACE(run->device);
    EXPECT_EQ(WaitExit(run->pid, std::chrono::seconds(120)), 0) << run->Out();
    run->pid = -1;
    const std::string out = run->Out();
    EXPECT_NE(out.find("play: no display, so the client plays headless by itself"), std::string::npos) << out;
    EXPECT_NE(out.find("xvfb-run"), std::string::npos) << out;
    EXPECT_NE(out.find("play: gate 127.0.0.1 " + std::to_string(run->server.portBase + 14)), std::string::npos) << out;
    EXPECT_NE(out.find("match 1 over: "), std::string::npos) << out;
    EXPECT_EQ(out.find("connection to the game server lost"), std::string::npos) << "the other run stopped this one's server\n"
                                                                                    << out;
    EXPECT_NE(run->Log().find(", collector " + run->server.CollectorUrl()), std::string::npos) << run->Log();
  }
  // a stopped the server it started; b left the one it found running.
  EXPECT_EQ(a.Out().find("already running"), std::string::npos) << a.Out();
  EXPECT_NE(b.Out().find("the server already running on port base " + std::to_string(b.server.portBase) +
                         " (left running at the end)"),
            std::string::npos)
      << b.Out();
  EXPECT_FALSE(tbtest::Listening(static_cast<std::uint16_t>(a.server.portBase + 14)));
  EXPECT_TRUE(tbtest::Listening(static_cast<std::uint16_t>(b.server.gatePort)));
  // Each collector holds the events of its own run's device only.
  for (auto [run, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    SCOPED_TRACE(run->device);
    int own = 0, foreign = 0;
    for (const CollectedEvent& e : CollectorEvents(run->server)) own += e.device == run->device, foreign += e.device == other->device;
    EXPECT_GT(own, 0);
    EXPECT_EQ(foreign, 0);
  }
}

TEST(SetupScript, ASecondSetUpWaitsForTheFirstAndSaysWhatItWaitsFor) {
  // The test holds the lock as a first set-up would while it installs.
  const std::string lock = std::string(TB_SOURCE_ROOT) + "/server/.setup.lock";
  const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  tbtest::TempDir dir;
  const std::string out = dir.str() + "/setup.out";
  pid_t setup = Spawn({std::string(TB_SOURCE_ROOT) + "/scripts/setup"}, {}, out);
  ASSERT_TRUE(tbtest::WaitUntil([&] { return ReadFile(out).find("setup: waiting") != std::string::npos; }, std::chrono::seconds(30)))
      << ReadFile(out);
  EXPECT_NE(ReadFile(out).find("setup: waiting for another set-up of this checkout to finish (it holds " + lock + ")"),
            std::string::npos)
      << ReadFile(out);
  int status = 0;
  EXPECT_EQ(waitpid(setup, &status, WNOHANG), 0) << "it waits while the lock is held";
  flock(fd, LOCK_UN);
  close(fd);
  EXPECT_EQ(WaitExit(setup, std::chrono::seconds(120)), 0) << ReadFile(out);
  EXPECT_EQ(CountOf(ReadFile(out), "setup: waiting"), 1) << ReadFile(out);
}
