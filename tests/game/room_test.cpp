// The room: its pushes, the start push, robots, the start countdown and its end.
#include "game/lobby_fixture.h"
#include "engine/Animator.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "match/Logic.h"
#include "match/MyTimeManager.h"

using namespace lobbytest;

TEST_F(LobbyTest, RoomPushesWithMissingMembersOrStrangersAreIgnored) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102), Player("20", 1, 201)}));
  Room* room = Room::Instance();
  // Uid 99 is in the ranking list but not in the room, so the exit push can be seen removing it
  // from the list while _personDic stays at two.
  RankingList::AddPlayer("99", 0, 101, "Ghost");
  Push("onAddRoom", {{"uid", "30"}, {"roleId", 0}, {"skinId", 101}});  // no name
  Push("onReady", {{"uid", "99"}});
  Push("onReady", {{"name", "x"}});
  Push("onExitRoom", {{"uid", "99"}});  // not in the room: only the ranking list changes
  Frames();
  EXPECT_EQ(room->_personDic.size(), 2u);
  // GetPersonIndex answers the number of entries when the uid is not found, one past the last
  // valid index, so equality here means 99 is gone.
  EXPECT_EQ(RankingList::GetPersonIndex("99"), static_cast<int>(RankingList::Entries().size()));
  Push("onReady", {{"uid", "20"}});
  Push("onUseSkinId", Player("20", 1, 201));
  Frames();
  EXPECT_EQ(room->_personDic.at("20").index, 1) << "a skin change keeps the stand";
}

namespace {
// One start push and its expected outcome. The local player is 10001, so master decides whether
// this client takes the robots; robots lists the uids it should end up with, not those in the
// push.
struct StartCase {
  const char* master;
  int mapType;
  ERoomType type;
  std::vector<std::string> robots;
};
}  // namespace

class RoomStart : public LobbyTest {
 protected:
  // Plays a start from the push to the load reports. Later steps rest on earlier ones: the ranking
  // screen needs the seats and target that the push stored, and LoadOver reports for the robots
  // taken there.
  void Check(const StartCase& c) {
    EnterLobby();
    JoinRoom(Json::array({Player("10001", 0, 102), Player("20", 1, 201)}));
    Room* room = Room::Instance();
    // The third seat has no uid and must leave no trace in _posDic.
    Push("onGameStart", {{"seatList", Json::array({{{"uid", "10001"}, {"seat", 0}}, {{"uid", "20"}, {"seat", 3}}, {{"seat", 1}}})},
                         {"mapType", c.mapType}, {"mapName", "Map/Map1"}, {"ghost", "20"}, {"condition", 600},
                         {"unitOfTimeNum", 1}, {"time", 90}, {"skyName", "Sky1"}, {"masterUid", c.master},
                         {"robotUid", Json::array({"1", "2"})}});
    Frames();
    EXPECT_EQ(room->_roomType, c.type);
    EXPECT_EQ(room->_aiManager, c.robots);
    EXPECT_EQ(Logic::_posDic, (std::map<std::string, int>{{"10001", 0}, {"20", 3}})) << "an entry without uid is skipped";
    EXPECT_EQ(Logic::GetPos("20"), 3);
    EXPECT_EQ(room->_gameTime, 90);
    EXPECT_EQ(Logic::_condition, 600);
    EXPECT_EQ(Logic::_jumpNum, 1);
    // The ranking list reads the seats and the target where the start push left them.
    RankingList::AddPlayer("10001", 0, 102, "Me");
    RankingList::AddPlayer("20", 1, 201, "P20");
    const engine::Template* screen = engine::Resources::LoadTemplate("DynamicLoad/UI_2.0/RankingList");
    ASSERT_NE(screen, nullptr);
    RankingList* rl = engine::Instantiate(*screen)->GetComponent<RankingList>();
    rl->Init();
    rl->UpdateUI(1);
    EXPECT_EQ(RankingList::Entries().front().uid, "20") << "the highest seat starts on top";
    // The 600 sent as condition is the target here: 481 / 600 is about 0.802, which turns the
    // warning animator on.
    rl->SetPlayerInfoTotal("10001", 481);
    EXPECT_TRUE(rl->_headL[0]->Find("Num")->GetChild(0)->GetChild(0)->gameObject()->GetComponent<engine::Animator>()->enabled())
        << "481 of 600 is above the warning share";
    EXPECT_TRUE(Lobby("RoomWin/CountDown")->activeSelf());
    // Drops requests left from joining and starting, both those held in pending and those still
    // unread, so the reports below can come from LoadOver alone.
    pending.clear();
    TakeRequests();
    room->LoadOver();
    std::vector<std::string> reported;
    // The loop runs once more than there are robots, for the client's own report: with robots 1
    // and 2 it takes three requests, and the comparison also fixes their order, 10001 first.
    for (size_t i = 0; i <= c.robots.size(); ++i) reported.push_back(Expect("room.roomHandler.loadOver").body["uid"]);
    std::vector<std::string> want = {"10001"};
    want.insert(want.end(), c.robots.begin(), c.robots.end());
    EXPECT_EQ(reported, want);
    EXPECT_TRUE(NoRequest("room.roomHandler.loadOver"));
  }
};

TEST_F(RoomStart, TheMasterOfAWhaleRoomTakesTheRobotsAndReportsThemLoaded) {
  Check({"10001", 2, ERoomType::whale, {"1", "2"}});
}

TEST_F(RoomStart, AnotherClientsRoomTakesNoRobotsAndReportsOnlyItself) { Check({"20", 0, ERoomType::ghost, {}}); }

TEST_F(LobbyTest, TheCountdownShowsThreeToZeroASecondApartAndReleasesAtFourSeconds) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102)}));
  Room* room = Room::Instance();
  log.Clear();
  room->GameStart();
  struct Step {
    double after;
    const char* seen;
    const char* notYet;
  };
  // The clock after the steps stands at 0.05, 1.05, 2.05, 3.05 and 3.95 s. The log is not cleared
  // between them, so seen means logged by now, and notYet pins the earliest time of the next line.
  for (Step s : {Step{0.05, "countdown 3", "countdown 2"}, Step{1.0, "countdown 2", "countdown 1"},
                 Step{1.0, "countdown 1", "countdown 0"}, Step{1.0, "countdown 0", "Room released"},
                 Step{0.9, "countdown 0", "Room released"}}) {
    world->RunFor(s.after);
    EXPECT_TRUE(log.Contains(s.seen)) << s.seen;
    EXPECT_FALSE(log.Contains(s.notYet)) << s.notYet;
  }
  EXPECT_FALSE(room->_gameStart);
  world->RunFor(0.15);
  EXPECT_TRUE(room->_gameStart);
  EXPECT_EQ(log.Count("countdown "), 4);
}

TEST_F(LobbyTest, ClosingTheRoomWindowDestroysTheRoomWithItsTimersAndRankingEntries) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102), Player("20", 1, 201)}));
  EXPECT_EQ(RankingList::Entries().size(), 2u);
  // A Ref turns false when its component is destroyed, so it can be tested after the room is gone;
  // a raw pointer would dangle.
  engine::Ref<MyTimeManager> timers = Room::Instance()->GetComponent<MyTimeManager>();
  ui->Back();
  Expect("room.roomHandler.exitRoom");
  world->RunFor(0.5);
  EXPECT_EQ(Room::Instance(), nullptr);
  EXPECT_FALSE(timers);
  EXPECT_TRUE(RankingList::Entries().empty());
  EXPECT_FALSE(Lobby("RoomWin")->activeSelf());
  EXPECT_TRUE(ReadyButtonOn());
  ui->RegRoomPlayer();  // a new room can be joined
  Expect("room.roomHandler.getUnwantedRoomId");
}

TEST_F(LobbyTest, RoomPushesOfReadinessGhostAndTimeEchoTakeEffect) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102), Player("20", 1, 201), Player("21", 1, 202)}));
  Room* room = Room::Instance();
  Push("onReady", {{"uid", "20"}});
  Frames();
  EXPECT_TRUE(room->_personDic.at("20").ready);
  EXPECT_FALSE(room->_personDic.at("21").ready);
  EXPECT_TRUE(Lobby("RoomWin/OutStands/1/Ready")->activeSelf()) << "its stand shows it";

  Push("onExchangeGhost", {{"uid", "21"}});
  Frames();
  EXPECT_EQ(room->_ghostId, "21");

  pending.clear();
  TakeRequests();
  Push("onSendMessageTime", {{"time", "12.5"}});
  Sent echo = Expect("room.roomHandler.clientOnTime");
  // The time goes back as the same text, and the echo adds the room id, which the push did not
  // carry.
  EXPECT_EQ(echo.body["time"], "12.5");
  EXPECT_EQ(echo.body["roomId"], "5");
}

TEST_F(LobbyTest, AFinishedMatchsRoomEndsAndClosesWithTheRoomWindow) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102)}));
  Room* room = Room::Instance();
  EXPECT_FALSE(room->ROOMEND());
  ui->UI_CloseDown();  // a lobby starting beside a live room keeps it
  world->RunFor(0.2);
  // Asserted because the test goes on using this pointer. The same UI_CloseDown destroys the room
  // further down, once EndRoom has made ROOMEND true.
  ASSERT_EQ(Room::Instance(), room);
  room->EndRoom();
  EXPECT_TRUE(room->ROOMEND());
  ui->UI_CloseDown();
  world->RunFor(0.2);
  EXPECT_EQ(Room::Instance(), nullptr) << "the finished match's room goes with its window";
}
