// Headless client binaries on the real clock meeting in one room of the real local server.
// Each client is watched through its log file.
#include <gtest/gtest.h>

#include "integration/support/SessionRig.h"

using namespace tbit;

namespace {

class RoomLobby : public ServerSuite<RoomLobby> {};

}  // namespace

TEST_F(RoomLobby, TwoPlayersMeetReadyGetRobotsOnTheMasterAndBothLoadTheFight) {
  LiveClient a(*server, "it-room-a", {"--autoplay-players", "2"});
  ASSERT_TRUE(a.WaitFor("ShowRoomWin", 10)) << a.Log();
  LiveClient b(*server, "it-room-b", {"--autoplay-players", "2"});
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
  // New accounts share the starter role and skin.
  LiveClient a(*server, "it-room-c", {"--autoplay-players", "2"});
  ASSERT_TRUE(a.WaitFor("ShowRoomWin", 10)) << a.Log();
  LiveClient b(*server, "it-room-d", {"--autoplay-stay"});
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
