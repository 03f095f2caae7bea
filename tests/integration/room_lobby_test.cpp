// Headless client binaries on the real clock meeting in one room of the real local server.
// Each client is watched through its log file.
#include <gtest/gtest.h>

#include <signal.h>

#include "integration/support/SessionRig.h"

using namespace tbit;

namespace {

/// One running client binary.
class LiveClient {
 public:
  LiveClient(LocalServer& server, const std::string& device, const std::vector<std::string>& extra) {
    static int counter = 0;
    std::string base = server.dir.str() + "/room" + std::to_string(++counter);
    std::filesystem::create_directories(base + "/data");
    logPath = base + "/client.log";
    std::vector<std::string> args = {TB_CLIENT_BINARY, "--headless", "--clock", "real", "--device-id", device,
                                     "--persistent-data", base + "/data", "--streaming-assets", server.StreamingAssets(),
                                     "--log", logPath, "--quit-after", "40"};
    args.insert(args.end(), extra.begin(), extra.end());
    pid = Spawn(args, {}, base + "/stderr.txt");
  }
  ~LiveClient() { Kill(); }

  std::string Log() const { return ReadFile(logPath); }
  /// Waits until the log holds `text`; false after `seconds`.
  bool WaitFor(const std::string& text, double seconds) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  std::string Uid() const {
    auto a = AccountIn(Log());
    return a ? a->uid : "";
  }
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    WaitExit(pid, 5s);
    pid = -1;
  }

  pid_t pid = -1;
  std::string logPath;
};

class RoomLobby : public ::testing::Test {
 protected:
  LocalServer server;
};

}  // namespace

TEST_F(RoomLobby, TwoPlayersMeetReadyGetRobotsOnTheMasterAndBothLoadTheFight) {
  ASSERT_TRUE(server.Start());
  LiveClient a(server, "it-room-a", {"--autoplay-players", "2"});
  ASSERT_TRUE(a.WaitFor("ShowRoomWin", 10)) << a.Log();
  LiveClient b(server, "it-room-b", {"--autoplay-players", "2"});
  ASSERT_TRUE(b.WaitFor("ShowRoomWin", 10)) << b.Log();
  std::string ua = a.Uid(), ub = b.Uid();
  ASSERT_FALSE(ua.empty());
  ASSERT_NE(ua, ub);

  EXPECT_TRUE(a.WaitFor("AddPerson " + ub + " stand 1", 5)) << "A sees B on the next stand\n" << a.Log();
  EXPECT_TRUE(b.WaitFor("AddPerson " + ua + " stand", 5)) << b.Log();
  ASSERT_TRUE(a.WaitFor("Scene loaded: FightScene", 15)) << a.Log();
  ASSERT_TRUE(b.WaitFor("Scene loaded: FightScene", 15)) << b.Log();

  std::string la = a.Log(), lb = b.Log();
  EXPECT_NE(la.find("Ready confirmed"), std::string::npos);
  EXPECT_NE(lb.find("Ready confirmed"), std::string::npos);
  // Six seats, two players: the first to join is the room master and holds the four robots.
  EXPECT_NE(la.find("robots 4"), std::string::npos) << la;
  EXPECT_NE(lb.find("robots 0"), std::string::npos) << lb;
  EXPECT_EQ(CountOf(la, "------------------------- add AI " + ua), 4);
  EXPECT_EQ(CountOf(lb, "add AI"), 0);
  EXPECT_EQ(CountOf(la, "onGameStart"), 1);
  EXPECT_EQ(CountOf(lb, "onGameStart"), 1);
  EXPECT_EQ(la.find("ERROR"), std::string::npos) << la.substr(la.find("ERROR"), 300);
  EXPECT_EQ(lb.find("ERROR"), std::string::npos) << lb.substr(lb.find("ERROR"), 300);
}

TEST_F(RoomLobby, AReadyPlayersSkinDisablesTheOthersReadyAndLeavingClearsTheStand) {
  ASSERT_TRUE(server.Start());
  // New accounts share the starter role and skin.
  LiveClient a(server, "it-room-c", {"--autoplay-players", "2"});
  ASSERT_TRUE(a.WaitFor("ShowRoomWin", 10)) << a.Log();
  LiveClient b(server, "it-room-d", {"--autoplay-stay"});
  ASSERT_TRUE(b.WaitFor("ShowRoomWin", 10)) << b.Log();
  std::string ua = a.Uid(), ub = b.Uid();

  ASSERT_TRUE(a.WaitFor("Ready confirmed", 6)) << a.Log();
  EXPECT_TRUE(b.WaitFor("onReady " + ua, 5)) << b.Log();
  EXPECT_TRUE(b.WaitFor("ready button off: skin taken", 2)) << b.Log();
  EXPECT_EQ(CountOf(a.Log(), "ready button off"), 0) << "nobody else was ready with A's skin";

  b.Kill();  // the server notices the closed connection and takes B out of the room
  EXPECT_TRUE(a.WaitFor("onExitRoom " + ub + " stand 1", 8)) << a.Log();
  EXPECT_TRUE(a.WaitFor("ExitPlayer stand 1", 1)) << a.Log();
  // A alone and ready: the server fills the room with robots and starts.
  EXPECT_TRUE(a.WaitFor("robots 5", 8)) << a.Log();
}
