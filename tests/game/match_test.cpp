// The match controller in the real fight scene, reached through the real lobby on the virtual
// clock: the test plays the server (scripted protocol transport) and hands relayed records to the
// controller the way the relay channel does.
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>

#include "arena/GroundManager.h"
#include "character/Person.h"
#include "engine/Application.h"
#include "engine/Settings.h"
#include "game/lobby_fixture.h"
#include "match/Logic.h"
#include "match/MatchTrace.h"
#include "match/hud/FightUI.h"
#include "session/UserInfo.h"
#include "match/ToolManager.h"
#include "ui/RankingList.h"
#include "MatchReport.h"
#include "support/Files.h"

using namespace lobbytest;

namespace {

/// The own player 10001 (the room master), the player 20 and the robot 3 in a ghost room on
/// Map/Map1, the characters made.
class MatchTest : public LobbyTest {
 protected:
  // A failed assertion leaves a test before its own Close call, so the trace is closed here too
  // and cannot run on into the next test.
  void TearDown() override {
    MatchTrace::Close();
    LobbyTest::TearDown();
  }

  /// The match with `master` as the room master (this client drives robot 3 when it is 10001).
  void EnterMatch(const std::string& master = "10001") {
    // The steps follow the order a real client goes through: lobby, room, the robot joining, the
    // own ready request and its answer, then the start push. The robot joins before the start
    // because the seat list and the robot list refer to it by uid.
    EnterLobby();
    JoinRoom(Json::array({Player("10001", 0, 102), Player("20", 1, 201)}));
    Push("onAddRoom", Player("3", 0, 101));
    ui->_readyBtn->Press();
    Respond(Expect("room.roomHandler.ready"), {{"code", 200}});
    // The seats differ from the order of joining: 10001 gets 1, player 20 gets 4 and robot 3 gets
    // 2. A character placed by its position in the room would therefore stand in the wrong place.
    Push("onGameStart", {{"seatList", Json::array({{{"uid", "10001"}, {"seat", 1}}, {{"uid", "20"}, {"seat", 4}}, {{"uid", "3"}, {"seat", 2}}})},
                         {"mapType", 0}, {"mapName", "Map/Map1"}, {"ghost", "20"}, {"condition", 600}, {"unitOfTimeNum", 1},
                         {"time", 30}, {"skyName", "Sky_2.0/sky_1"}, {"masterUid", master}, {"robotUid", Json::array({"3"})}});
    // A failed assertion ends only this helper, not the calling test. The two pointers below are
    // set after the wait has succeeded and stay null otherwise.
    ASSERT_TRUE(world->RunUntil([] { return Logic::Instance() && Logic::Instance()->_gameReady; }, 40.0));
    logic = Logic::Instance();
    room = Room::Instance();
    ASSERT_NE(room, nullptr);
  }

  // Goes through the room pointer, so EnterMatch must have finished first.
  Person* Char(const std::string& uid) const { return room->GetPerson(uid); }
  /// The released match: the start signal and the countdown behind it.
  void Release() {
    // EnterMatch stops when the characters are ready; movement needs this further step. The flag
    // is awaited, not assumed, because the countdown runs on the virtual clock.
    Push("onTimeStart", Json::object());
    ASSERT_TRUE(world->RunUntil([&] { return room->_gameStart; }, 10.0));
  }

  /// The run's match report for one match, writing to `out`; it outlives the fight scene.
  tb::app::MatchReport* Report(std::ostream& out, bool window) {
    engine::GameObject* obj = engine::GameObject::Create("MatchReport");
    // Loading another scene destroys that scene's objects, and the report still has work to do
    // when the fight scene is replaced.
    engine::DontDestroyOnLoad(obj);
    auto* report = obj->AddComponent<tb::app::MatchReport>();
    // Only the address of the stream is kept, so the caller's stream has to live as long as the
    // report may write.
    report->out = &out;
    report->matches = 1;
    report->progress = false;
    // This flag is the difference between the two summary tests: false ends the run with the
    // match, true holds it until the end screen has been shown.
    report->untilEndScreen = window;
    return report;
  }
  /// The match of three ends after player 20 has left.
  void EndWithOneGone() {
    // Frames run before the end push, so the departure has been handled by the time the ranking
    // arrives. That ranking names only the two who are left.
    Push("onExitRoom", {{"uid", "20"}});
    Frames();
    Push("onGameEnd", {{"playerList", Json::array({{{"uid", "3"}, {"gold", 60}}, {{"uid", "10001"}, {"gold", 50}}})}});
    Frames(2);
  }
  // Counts over the whole log, so a test that does not clear the log has to compare two readings.
  int Skips() const { return log.Count("MessageProcessing: skipped"); }

  Logic* logic = nullptr;
  Room* room = nullptr;
};

}  // namespace

TEST_F(MatchTest, EveryParticipantGetsACharacterOnItsSeatAndLoadingIsReportedForTheRobotsToo) {
  EnterMatch();
  GroundManager* gm = logic->GetGM();
  ASSERT_NE(gm, nullptr);
  // Each uid is followed through three places that have to agree: the character's own UID, the
  // room's record and the seat's position. Only x and z are compared; height is left open.
  for (auto [uid, seat] : std::vector<std::pair<std::string, int>>{{"10001", 1}, {"20", 4}, {"3", 2}}) {
    Person* p = Char(uid);
    ASSERT_NE(p, nullptr) << uid;
    EXPECT_EQ(p->UID(), uid);
    EXPECT_EQ(room->_personDic.at(uid).obj.get(), p->gameObject());
    engine::Vector3 at = p->transform()->position(), want = gm->GetPos(seat);
    EXPECT_NEAR(at.x, want.x, 0.01) << uid;
    EXPECT_NEAR(at.z, want.z, 0.01) << uid;
  }
  EXPECT_EQ(room->Self(), Char("10001"));
  EXPECT_TRUE(Char("10001")->SELF());
  EXPECT_EQ(Char("10001")->gameObject()->layer, engine::LayerMask::NameToLayer("SELF"));
  EXPECT_EQ(logic->_aiManager, std::vector<std::string>{"3"});
  EXPECT_TRUE(Char("20")->ISGHOST()) << "a ghost room shows its ghost once the characters exist";
  std::vector<std::string> loaded;
  // Two requests are expected from one client, its own first and then one for the robot it drives.
  // The server would otherwise hear nothing about robot 3's loading.
  for (int i = 0; i < 2; ++i) loaded.push_back(Expect("room.roomHandler.loadOver").body["uid"]);
  EXPECT_EQ(loaded, (std::vector<std::string>{"10001", "3"}));
  EXPECT_EQ(engine::Application::targetFrameRate(), Logic::kFrameRate);
}

TEST_F(MatchTest, MalformedOrStrangeRelayedRecordsAreSkippedWithOneLineAndTheQueueGoesOn) {
  EnterMatch();
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> records;  // (sender, record) before the good one
    int skipLines;  // "MessageProcessing: skipped" lines expected
  };
  // The number belongs to the row, not to the record: the row with an empty record and an unknown
  // kind sends two and expects one line. Range limits are tried just outside int, as with
  // 2147483648 and -2147483649, and with 1e39, which is more than a float can hold. Text that is
  // no number is mostly read as zero and gives no line.
  const std::vector<Case> cases = {
      {"too few fields", {{"20", "d|0||"}}, 1},
      {"an empty record and an unknown kind", {{"20", ""}, {"20", "z|1|2"}}, 1},
      {"a sender who is not in the room", {{"99", "d|0|||1"}}, 1},
      {"a magnet coin from a position that is no number", {{"20", "e|abc|3|20|10|1"}}, 1},
      {"a hit by a uid not in the room", {{"20", "f|8|0|1|0|0|99|hit_xueqiu||1"}}, 1},
      {"a time round on a uid not in the room", {{"20", "t|99|1|||1"}}, 1},
      {"numbers that do not parse, bytes outside ASCII and a quote read as zeros", {{"20", "d|\xff\xfe|\"|x|1"}}, 0},
      {"a decimal far beyond the arena", {{"3", "f|8|0|1e30|1e30|-1e30|20|hit_xueqiu||1"}}, 1},
      {"a player's uid in a buff's decimal field", {{"20", "f|5|1|100002|0|0||||1"}}, 0},
      {"a dropped coin at 1e30", {{"20", "m|20|10|1e30|1e30||75"}}, 1},
      {"a coin flight of INT_MAX+1 gold", {{"20", "e|5|7|20|2147483648|1"}}, 1},
      {"a whole number below INT_MIN", {{"20", "d|-2147483649|||1"}}, 1},
      {"a clock beyond any game's", {{"20", "d|0|||1e12"}}, 1},
      {"a decimal beyond a float", {{"20", "s|x|1e39|0|0|0|0|1|1"}}, 1},
      {"INT_MAX, INT_MIN and NaN-like texts are in range or read as 0", {{"20", "e|5|2147483647|20|-2147483648|1"},
                                                                           {"20", "f|42|nan|inf|-inf|NaN|a|b|c|1"}}, 0},
      {"an unknown buff type and time-round event do nothing", {{"20", "f|42|1|1|1|1|a|b|c|1"}, {"20", "t|20|77|||1"}}, 0},
      {"the local player's own records are never applied", {{"10001", "d|0|||1"}, {"10001", "e|5|7|10001|30|1"}}, 0},
  };
  // Starts well above the time 1 that most bad records carry, and grows by one for each row, so
  // the good record is newer than everything before it.
  float clock = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int lost20 = Char("20")->LIFELOSTNUM(), lostSelf = Char("10001")->LIFELOSTNUM();
    const int skips = Skips();
    // Bad and good records are queued without a frame between them. A fault that stopped the
    // processing would leave the good record in the queue, and the checks below would show it.
    for (auto& [sender, record] : c.records) Logic::AddInfo(sender, record);
    // The good record behind the bad ones in the same frame: a control record of player 20.
    clock += 1;
    Logic::AddInfo("20", STUCONTROL(1, 1, 0, 0, 2, 3, 90, clock).GetString());
    Frames();
    // No other record carries this time, so finding it on the character proves that this very
    // record was applied.
    EXPECT_FLOAT_EQ(Char("20")->_lastTime, clock) << "the good record was applied";
    EXPECT_TRUE(Logic::_infoDic.empty());
    EXPECT_EQ(Skips() - skips, c.skipLines);
    EXPECT_EQ(Char("10001")->LIFELOSTNUM(), lostSelf);
    // Rows without a skip line are left out because they may hold a record that does apply, such
    // as a death whose unreadable fields count as zeros. The local player's count must hold in
    // every row.
    if (c.skipLines > 0) {
      EXPECT_EQ(Char("20")->LIFELOSTNUM(), lost20) << "a skipped record changes nothing";
    }
  }
  // A well-formed death record still applies.
  const int lost = Char("20")->LIFELOSTNUM();
  // The time lies after the last control record. The count going up by one shows that the
  // unchanged counts above come from refusing bad records and not from deaths being ignored
  // altogether.
  Logic::AddInfo("20", STUDEAD(0, 0, 0, clock + 1).GetString());
  Frames();
  EXPECT_EQ(Char("20")->LIFELOSTNUM(), lost + 1);
}

TEST_F(MatchTest, MatchPushesMissingMembersOfTheWrongKindOrAboutStrangersChangeNothing) {
  EnterMatch();
  struct Case {
    const char* route;
    Json body;
  };
  // The rows vary one thing at a time: a missing member, a number sent as text, a uid that is not
  // in the room, and the own uid, whose death and pick-up are not taken from these pushes. The
  // large broadcast row mixes short entries with entries that name tiles absent from the map.
  const std::vector<Case> cases = {
      {"onPlayerDeadOrNabiosis", {{"uid", "20"}}},
      {"onPlayerDeadOrNabiosis", {{"uid", "20"}, {"state", "0"}}},
      {"onPlayerDeadOrNabiosis", {{"uid", "99"}, {"state", 0}}},
      {"onPlayerDeadOrNabiosis", {{"uid", "10001"}, {"state", 0}}},
      {"onPickUpGold", {{"uid", "20"}, {"gold", 30}}},
      {"onPickUpGold", {{"uid", "20"}, {"gold", "30"}, {"goldUid", "5"}}},
      {"onPickUpGold", {{"uid", "10001"}, {"gold", 30}, {"goldUid", "5"}}},
      {"onPickDownGold", {{"uid", "20"}}},
      {"onUniteGold", {{"playerList", "20"}}},
      {"onUniteGold", {{"playerList", Json::array({{{"uid", "20"}}, {{"gold", 5}}, 7, {{"uid", "20"}, {"gold", 1e12}}})}}},
      {"onPickUpBox", {{"uid", "20"}, {"boxId", "1"}}},
      {"onPickUpBox", {{"uid", "99"}, {"boxId", "1"}, {"boxCount", 1}}},
      {"onPickDownBox", {{"uid", "20"}, {"boxId", 5}, {"boxCount", 0}}},
      {"onAddItem", {{"itemId", "3"}}},
      {"onBroadcast", {{"clientInfo", "1,G1,0"}}},
      {"onBroadcast", {{"clientInfo", Json::array({1, "", ",", "x,1", "-1,a", "9,a,b", "1,G", "2,1,2", "3,T", "4,T,r", "5,T,1,2",
                                                   "2,x,y,z,Bomb_none", "3,no_tile,1,2", "4,no_tile,,1",
                                                   "5,no_tile,1,3,0.5,M1,M2"})}}},
      {"onNoSuchRoute", {{"uid", "20"}}},
      {"onGameStart", "not an object"},
  };
  // The counts are read once before the loop. Since no row may change anything, each row is held
  // against the same start, and an effect that came a frame late would fail a later row.
  const int lost20 = Char("20")->LIFELOSTNUM(), lostSelf = Char("10001")->LIFELOSTNUM();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route + (" " + c.body.dump()));
    Push(c.route, c.body);
    Frames();
    // The last row is a start push with text for a body; it must not replace the running match.
    // The assertion also protects the lines below, which rely on the old pointers.
    ASSERT_EQ(Logic::Instance(), logic);
    EXPECT_EQ(Char("20")->LIFELOSTNUM(), lost20);
    EXPECT_EQ(Char("10001")->LIFELOSTNUM(), lostSelf);
    EXPECT_EQ(RankingList::GetHeadInfo("20").gold, 0);
    EXPECT_EQ(RankingList::GetHeadInfo("10001").gold, 0);
    EXPECT_EQ(Char("10001")->_itemId1, -1) << "no item given";
  }
  // The same pushes with their members in order do act.
  Push("onPlayerDeadOrNabiosis", {{"uid", "20"}, {"state", 0}});
  // State 0 as a number, and gold together with goldUid, are what the refused rows lacked. Without
  // these two pushes the loop would also pass if the routes were never handled at all.
  Push("onPickUpGold", {{"uid", "20"}, {"gold", 30}, {"goldUid", "5"}});
  Frames();
  EXPECT_EQ(Char("20")->LIFELOSTNUM(), lost20 + 1);
  EXPECT_EQ(RankingList::GetHeadInfo("20").gold, 30);
}

TEST_F(MatchTest, ArenaEventsWithMissingFieldsOrWithoutAKindAreSkippedWithOneLogLineEach) {
  EnterMatch();
  GroundManager* gm = logic->GetGM();
  ASSERT_NE(gm, nullptr);
  struct Case {
    Json entry;
    const char* fault;
  };
  // The tiles named are on the map: only the missing fields make these entries unusable.
  const std::vector<Case> cases = {
      {"", "fewer than 2 fields"},        {"3", "fewer than 2 fields"},    {"x,T_3_6,1,2", "no event kind"},
      {"-1,T_3_6,1,2", "no event kind"},  {"9,T_3_6,1,2", "an unknown event kind"},
      {"1,1", "missing fields"},          {"2,1,4,30", "missing fields"},  {"3,T_3_6,1", "missing fields"},
      {"4,T_3_6,", "missing fields"},     {"5,Move_1,2,4", "missing fields"}, {7, "is not a text"},
      {"3,T_3_6,1,1e30", "a number out of range"},      {"3,T_3_6,2147483648,1", "a number out of range"},
      {"5,Move_1,2,4,1e39,M1", "a number out of range"}, {"0,0,1,-99999999", "a number out of range"},
  };
  // The log is cleared for each row, so the counts of one belong to that entry alone: one line
  // naming the push, with the row's own reason in it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.dump());
    log.Clear();
    Push("onBroadcast", {{"clientInfo", Json::array({c.entry})}});
    Frames();
    EXPECT_EQ(log.Count("onBroadcast"), 1);
    EXPECT_EQ(log.Count(c.fault), 1);
    // Text entries are quoted in the log so that the line can be traced to its entry. The entry 7
    // is a number and has no text to quote.
    if (c.entry.is_string()) {
      EXPECT_TRUE(log.Contains("\"" + c.entry.get<std::string>() + "\""));
    }
    // Both tiles named in the rows must still be at rest. For example, "3,T_3_6,1" lacks its last
    // field and does nothing, while "3,T_3_6,1,2" at the end of the test turns the same tile into
    // a conveyor.
    EXPECT_EQ(gm->_groundDic.at("T_3_6").script->_state, Ground::kStill);
    EXPECT_EQ(gm->_groundDic.at("Move_1").script->_state, Ground::kStill);
  }
  log.Clear();
  // Here the list itself is missing: a single text stands in its place. The text would be a usable
  // entry inside a list, yet the whole push is refused with one line.
  Push("onBroadcast", {{"clientInfo", "3,T_3_6,1,2"}});
  Frames();
  EXPECT_EQ(log.Count("onBroadcast without a clientInfo list"), 1);
  // The usable entries of a push are applied beside the skipped ones.
  Push("onBroadcast", {{"clientInfo", Json::array({"3,T_3_6", "3,T_3_6,1,2"})}});
  Frames();
  // The first entry of that push is unusable and the second is sound, so reaching this state shows
  // that the reading goes on past a skipped entry.
  EXPECT_EQ(gm->_groundDic.at("T_3_6").script->_state, Ground::kConveyor);
}

TEST_F(MatchTest, TheTracedTilesHashChangesWithWhatTilesDoNotWithHowFarTheyHaveGot) {
  tbtest::TempDir dir;
  const std::string tracePath = dir.str() + "/trace.jsonl";
  // Opened before the match is entered, so that the snapshots begin with the map as it was built.
  ASSERT_TRUE(MatchTrace::Open(tracePath));
  EnterMatch();
  // Leaves time for a snapshot of the untouched map before anything is pushed; otherwise the first
  // of the three hashes would be missing.
  world->RunFor(1.1);
  // A tile starts its waypoint loop and another drops, at once.
  Push("onBroadcast", {{"clientInfo", Json::array({"5,Move_1,2,4,1,1,2,3,4", "4,T_3_6,,0"})}});
  Frames();
  Ground* dropped = logic->GetGM()->_groundDic.at("T_3_6").script.get();
  // The object turning inactive marks the end of the fall. The wait after it gives the trace time
  // for a snapshot without the tile.
  ASSERT_TRUE(world->RunUntil([&] { return !dropped->gameObject()->activeSelf(); }, 10.0)) << "fallen away";
  world->RunFor(3);
  MatchTrace::Close();
  // The hashes of the snapshots in order, each run of equal ones once.
  std::vector<std::string> runs;
  std::ifstream in(tracePath);
  for (std::string line; std::getline(in, line);) {
    Json j = Json::parse(line);
    // Only a change from the previous snapshot is kept, so the hashes A A B B B C become A B C. If
    // the hash followed positions, the travelling tile would add a new value at nearly every
    // snapshot and the count would go far beyond three.
    if (j["k"] == "snap" && (runs.empty() || runs.back() != j["tiles"])) runs.push_back(j["tiles"]);
  }
  EXPECT_EQ(runs.size(), 3u) << "the map as built; travelling and dropping; travelling with the tile gone";
}

TEST_F(MatchTest, TheTracedAnimIsThePoseACharacterPlaysBesideTheStateOfItsLastControlRecord) {
  tbtest::TempDir dir;
  const std::string tracePath = dir.str() + "/trace.jsonl";
  ASSERT_TRUE(MatchTrace::Open(tracePath));
  EnterMatch();
  world->RunFor(4.5);  // the ghost is back from its change
  // State 0 in this record is what the trace must go on reporting as "state", even while the item
  // is being used.
  Logic::AddInfo("20", STUCONTROL(0, 0, 0, 0, 3, 3, 0, 100).GetString());
  world->RunFor(0.5);
  // Another client's character uses an item standing: it plays the skill pose for 0.6 s,
  // whatever its last control record says.
  Logic::AddInfo("20", STUACTION("20", 1, 1, 0, 0, 101).GetString());
  // Covers the pose of 0.6 seconds and leaves time for snapshots after it, when the character
  // stands again.
  world->RunFor(1.5);
  MatchTrace::Close();
  std::vector<std::pair<int, int>> seen;  // ("state", "anim") of player 20, each change once
  std::ifstream in(tracePath);
  for (std::string line; std::getline(in, line);) {
    Json j = Json::parse(line);
    // The trace also holds other kinds of lines, which have no list of characters.
    if (j["k"] != "snap") continue;
    for (const Json& c : j["chars"])
      if (c["u"] == "20") {
        std::pair<int, int> now{c["state"], c["anim"]};
        // Repeated pairs are dropped, so the history ends in (0, 2) and then (0, 0) however many
        // snapshots fell into each phase.
        if (seen.empty() || seen.back() != now) seen.push_back(now);
      }
  }
  // The next line reads the last entry but one, so fewer than two entries have to stop the test
  // here.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[seen.size() - 2], (std::pair{0, 2})) << "the skill pose";
  EXPECT_EQ(seen.back(), (std::pair{0, 0})) << "standing again";
}

// Player 20 leaves before the end and is missing from the final ranking, yet the summary has to
// say "of 3".
TEST_F(MatchTest, TheSummaryCountsEveryParticipantOfTheMatchAndEndsAHeadlessRunAtOnce) {
  EnterMatch();
  std::ostringstream out;
  Report(out, false);
  world->RunFor(1);
  EndWithOneGone();
  // rfind with position 0 asks whether the text begins with this phrase. What follows the last
  // comma is left open.
  EXPECT_EQ(out.str().rfind("match 1 over: place 1 of 3, gold 0, taken out 0, ", 0), 0u) << out.str();
  // No further waiting: the frames inside EndWithOneGone must be enough for a run that does not
  // wait for the end screen.
  EXPECT_TRUE(world->quitRequested());
}

TEST_F(MatchTest, InAWindowTheRunEndsOnlyOnceTheEndScreenHasBeenShown) {
  EnterMatch();
  std::ostringstream out;
  Report(out, true);
  world->RunFor(1);
  EndWithOneGone();
  EXPECT_EQ(out.str().rfind("match 1 over: place 1 of 3, gold 0, taken out 0, ", 0), 0u) << out.str();
  // The summary is written as soon as the match is over, but quitting has to wait. The time is
  // taken here to show that the end screen stayed up for more than a second.
  const double endedAt = engine::Time::time();
  EXPECT_FALSE(world->quitRequested()) << "the end screen is up";
  // The limit of 20 seconds is on the virtual clock and keeps the test from waiting forever if the
  // run never asks to quit.
  ASSERT_TRUE(world->RunUntil([&] { return world->quitRequested(); }, 20.0));
  EXPECT_GT(engine::Time::time() - endedAt, 1.0);
  EXPECT_TRUE(log.Contains("UI_EndLoadingOpen")) << "the end screen has been shown and closed";
  EXPECT_EQ(Logic::Instance(), nullptr) << "the match's scene has gone";
}

// The pushed entry "1,1,0.3" names kind 1, group 1 and a gap of 0.3 seconds. The four markers are
// served in turn at 0, 0.3, 0.6 and 0.9 seconds, and the marker names 1, 1, 2 and 3 stand for
// copper, copper, silver and gold.
TEST_F(MatchTest, AGoldSpreadPlacesACoinOnEachMarkerOfItsGroupInTurnWorthWhatTheMarkerSays) {
  EnterMatch();
  ToolManager* tm = logic->GetTM();
  ASSERT_NE(tm, nullptr);
  // Map1's group "G/1": markers named 1, 1, 2 and 3 along z = -3.
  struct Coin {
    float x;
    double at;  // seconds after the push
    int value;
  };
  const Coin coins[] = {{-9, 0, ToolManager::COPPERNUM}, {-7, 0.3, ToolManager::COPPERNUM}, {-5, 0.6, ToolManager::SILVERNUM},
                        {-3, 0.9, ToolManager::GOLDNUM}};
  // Coins are looked up by a key made from their position, so an empty answer means that no coin
  // lies at that marker yet.
  auto placed = [&](const Coin& c) { return tm->GetGold(ToolManager::GoldKey({c.x, 0, -3})); };
  Push("onBroadcast", {{"clientInfo", Json::array({"1,1,0.3"})}});
  const double pushed = engine::Time::time();
  for (const Coin& c : coins) {
    SCOPED_TRACE(c.x);
    if (c.at > 0) {
      // Each wait is worked out from the time of the push, so small overshoots do not add up. The
      // coin due at 0.3 is looked for at 0.25, when it must be missing, and at 0.35, when it must
      // be there. The first coin is due at once and has no earlier look.
      world->RunFor(pushed + c.at - 0.05 - engine::Time::time());
      EXPECT_TRUE(placed(c).empty()) << "not yet";
    }
    world->RunFor(pushed + c.at + 0.05 - engine::Time::time());
    std::vector<engine::GameObject*> here = placed(c);
    ASSERT_EQ(here.size(), 1u);
    // A coin's name begins with its value, followed by a bar and more text; the part before the
    // bar is compared.
    EXPECT_EQ(here[0]->name.substr(0, here[0]->name.find('|')), std::to_string(c.value));
  }
}

TEST_F(MatchTest, GoldPushesChangeTheRankingOfOthersAndTheUnitedTotalsOfEveryoneTheLocalPlayerIncluded) {
  EnterMatch();
  struct Case {
    const char* route;
    Json body;
    std::map<std::string, int> gold;  // ranking gold afterwards
  };
  // The rows build on each other: player 20 goes from 10 over an unchanged 10 to 5, and the united
  // total then sets 40 instead of adding to it. The own pick-up in the second row leaves 10001 at
  // 0, while the united list does set the own total to 70. Robot 3's entry has no gold and changes
  // nothing.
  const std::vector<Case> cases = {
      {"onPickUpGold", {{"uid", "20"}, {"gold", 10}, {"goldUid", "1"}}, {{"10001", 0}, {"20", 10}, {"3", 0}}},
      {"onPickUpGold", {{"uid", "10001"}, {"gold", 10}, {"goldUid", "2"}}, {{"10001", 0}, {"20", 10}, {"3", 0}}},
      {"onPickDownGold", {{"uid", "20"}, {"gold", 5}}, {{"10001", 0}, {"20", 5}, {"3", 0}}},
      {"onUniteGold", {{"playerList", Json::array({{{"uid", "10001"}, {"gold", 70}}, {{"uid", "20"}, {"gold", 40}}, {{"uid", "3"}}})}},
       {{"10001", 70}, {"20", 40}, {"3", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.route) + " " + c.body.dump());
    Push(c.route, c.body);
    Frames();
    for (auto& [uid, gold] : c.gold) EXPECT_EQ(RankingList::GetHeadInfo(uid).gold, gold) << uid;
  }
}

TEST_F(MatchTest, RelayedBoxAndThrowRecordsTakeTheBoxAndThrowTheCoinsOnThisClient) {
  EnterMatch();
  ToolManager* tm = logic->GetTM();
  ASSERT_NE(tm, nullptr);
  // This entry creates the boxes 1 and 2 that the records below refer to. Both must exist first,
  // or the later absence of box 1 would prove nothing.
  Push("onBroadcast", {{"clientInfo", Json::array({"0,0,1,2"})}});
  Frames();
  ASSERT_EQ(tm->_boxDic.count(1), 1u);
  ASSERT_EQ(tm->_boxDic.count(2), 1u);
  Logic::AddInfo("20", STUPICKITEM(0, 3, "20", 1, 100).GetString());
  Logic::AddInfo("20", STUTHROW("20", ToolManager::SILVERNUM, 3, 4, "", 101).GetString());
  // The local player's own records come back through the relay too: never applied twice.
  Logic::AddInfo("10001", STUPICKITEM(0, 3, "10001", 2, 102).GetString());
  // Long enough for the thrown coin to come to rest at its target, since the position is checked
  // closely below.
  world->RunFor(1.5);
  EXPECT_EQ(tm->_boxDic.count(1), 0u) << "taken on the sender's client";
  // The own player's record named box 2, so the box still being there shows that the record was
  // left out.
  EXPECT_EQ(tm->_boxDic.count(2), 1u);
  std::vector<engine::GameObject*> coins = tm->GetGold(ToolManager::GoldKey({3, 0, 4}));
  ASSERT_EQ(coins.size(), 1u);
  EXPECT_EQ(coins[0]->name.substr(0, coins[0]->name.find('|')), std::to_string(ToolManager::SILVERNUM));
  EXPECT_NEAR(coins[0]->transform()->position().x, 3, 1e-4);
  EXPECT_NEAR(coins[0]->transform()->position().z, 4, 1e-4);
}

TEST_F(MatchTest, TheEndRanksEachPairOnceTracesItAndLeadsBackToTheLobby) {
  tbtest::TempDir dir;
  const std::string tracePath = dir.str() + "/trace.jsonl";
  ASSERT_TRUE(MatchTrace::Open(tracePath));
  EnterMatch();
  world->RunFor(1.1);  // snapshots
  // The list holds player 20 twice with the same gold, and robot 3 first without gold and then
  // with 10. The entry without gold must not use up the robot's place, so the ranking further down
  // has 10001 with 50, 20 with 30 and 3 with 10.
  Push("onGameEnd", {{"playerList", Json::array({{{"uid", "20"}, {"gold", 30}},
                                                 {{"uid", "10001"}, {"gold", 50}},
                                                 {{"uid", "20"}, {"gold", 30}},
                                                 {{"uid", "3"}},
                                                 {{"uid", "3"}, {"gold", 10}}})}});
  Frames();
  EXPECT_TRUE(logic->IsGameEnd());
  EXPECT_TRUE(room->ROOMEND());
  EXPECT_FALSE(logic->_gameReady);
  // Late pushes and records of the match that has ended.
  Push("onGameEnd", {{"playerList", Json::array({{{"uid", "20"}, {"gold", 99}}})}});
  Push("onBroadcast", {{"clientInfo", Json::array({"1,G1,0", "0,0,1,2"})}});
  Push("onPlayerDeadOrNabiosis", {{"uid", "20"}, {"state", 0}});
  Logic::AddInfo("20", STUDEAD(0, 0, 0, 500).GetString());
  Frames();
  // Only the second end push gives this line; the broadcast and the death that follow it pass
  // without one.
  EXPECT_EQ(log.Count("the match has already ended"), 1);
  // Records arriving after the end are still taken off the queue, so none of them waits for the
  // next match.
  EXPECT_TRUE(Logic::_infoDic.empty());

  ASSERT_TRUE(world->RunUntil([] { return engine::SceneManager::GetActiveSceneName() == "MainUI"; }, 15.0)) << "back to the lobby";
  EXPECT_TRUE(log.Contains("UI_EndLoadingOpen"));
  EXPECT_EQ(Logic::Instance(), nullptr);
  EXPECT_TRUE(Logic::_posDic.empty());
  // The room is looked for only after two more frames, while the match controller and its static
  // seat table are already gone when the lobby appears.
  world->RunFrames(2);
  EXPECT_EQ(Room::Instance(), nullptr) << "the room goes with the match";

  MatchTrace::Close();
  std::ifstream in(tracePath);
  std::string line;
  std::vector<Json> ends, snaps;
  int pushes = 0, requests = 0, passwords = 0;
  while (std::getline(in, line)) {
    EXPECT_EQ(line.find(EntryByDevice()["password"].get<std::string>()), std::string::npos) << "the log-in's password is not written";
    // The custom delimiter x is needed because the text itself contains a closing bracket followed
    // by a quote, which would end a plain raw string too early. The masked form is counted so that
    // a trace that merely left the field out would not pass.
    passwords += line.find(R"x("password":"(hidden)")x") != std::string::npos;
    Json j = Json::parse(line);
    // Every line must carry these three members, whatever its kind; the code below reads them
    // without asking again.
    ASSERT_TRUE(j.contains("t") && j.contains("w") && j.contains("k")) << line;
    if (j["k"] == "end") ends.push_back(j);
    if (j["k"] == "snap") snaps.push_back(j);
    pushes += j["k"] == "push";
    requests += j["k"] == "req";
  }
  ASSERT_EQ(ends.size(), 1u);
  // Both sides are compared as parsed values, so spacing and the order of members do not matter,
  // but the order of the ranking does.
  EXPECT_EQ(ends[0]["ranking"], Json::parse(R"([{"u":"10001","gold":50},{"u":"20","gold":30},{"u":"3","gold":10}])"));
  EXPECT_GT(pushes, 3);
  EXPECT_GT(requests, 3);
  EXPECT_EQ(passwords, 2) << "the gate's answer and the request that passes the password on";
  ASSERT_GE(snaps.size(), 2u);
  // The tolerance allows for snapshots falling on frame boundaries instead of exactly on the
  // interval.
  EXPECT_NEAR(snaps[1]["t"].get<double>() - snaps[0]["t"].get<double>(), Logic::kSnapInterval, 0.03);
  std::map<std::string, std::string> ctl;
  for (const Json& c : snaps[0]["chars"]) ctl[c["u"]] = c["ctl"];
  // This client is the room master here, so robot 3 counts as "ai"; player 20 is moved by relayed
  // records and counts as "remote".
  EXPECT_EQ(ctl, (std::map<std::string, std::string>{{"10001", "self"}, {"20", "remote"}, {"3", "ai"}}));
  EXPECT_EQ(snaps[0]["tiles"].get<std::string>().size(), 16u);
}

TEST_F(MatchTest, GoldPushesSaturateAndTheGoldShownIsNeverNegative) {
  EnterMatch();
  struct Case {
    const char* route;
    Json body;
    int gold20;  // player 20's gold on the ranking list afterwards
  };
  const Json up = {{"uid", "20"}, {"goldUid", "5"}};
  // The body is taken by value, so each row gets its own copy and the shared template keeps having
  // no gold.
  auto with = [](Json body, const Json& gold) {
    body["gold"] = gold;
    return body;
  };
  // The rows carry one balance along. Adding INT_MAX twice stays at INT_MAX, taking it away twice
  // stops at 0, and taking away INT_MIN adds and stops at the top again. Amounts that are no int,
  // such as 1e30, a text or 2147483648.0, change nothing. The last row can reach 30 only from a
  // true 0: a negative balance merely shown as 0 would have swallowed it.
  const std::vector<Case> cases = {
      {"onPickUpGold", with(up, INT_MAX), INT_MAX},
      {"onPickUpGold", with(up, INT_MAX), INT_MAX},
      {"onPickDownGold", {{"uid", "20"}, {"gold", INT_MAX}}, 0},
      {"onPickDownGold", {{"uid", "20"}, {"gold", INT_MAX}}, 0},
      {"onPickDownGold", {{"uid", "20"}, {"gold", INT_MIN}}, INT_MAX},
      {"onUniteGold", {{"playerList", Json::array({{{"uid", "20"}, {"gold", 70}}})}}, 70},
      {"onPickUpGold", with(up, -100000), 0},
      {"onUniteGold", {{"playerList", Json::array({{{"uid", "20"}, {"gold", INT_MIN}}})}}, 0},
      {"onPickUpGold", with(up, 1e30), 0},
      {"onPickUpGold", with(up, "NaN"), 0},
      {"onPickUpGold", with(up, 2147483648.0), 0},
      {"onPickUpGold", with(up, 30), 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route + (" " + c.body.dump()));
    Push(c.route, c.body);
    Frames();
    EXPECT_EQ(RankingList::GetHeadInfo("20").gold, c.gold20);
  }
  // Item ids at the ends of int name no item.
  for (int id : {INT_MAX, INT_MIN, -1}) {
    // A well-formed number is not enough; an id that names no item must leave the first item place
    // at -1, its value when empty.
    Push("onAddItem", {{"itemId", id}});
    Frames();
    EXPECT_EQ(Char("10001")->_itemId1, -1) << id;
  }
}

TEST_F(MatchTest, AControlRecordFarAheadOfItsSendersClockIsDroppedAndTheRealOnesGoOnMoving) {
  EnterMatch();
  Person* p20 = Char("20");
  // The first record sets the sender's clock to 100, and everything below is measured from it.
  Logic::AddInfo("20", STUCONTROL(1, 1, 0, 0, 2, 3, 90, 100).GetString());
  Frames();
  ASSERT_FLOAT_EQ(p20->_lastTime, 100);
  struct Case {
    float ahead;  // seconds beyond the last record's time plus the time since
    bool taken;
    int lines;    // log lines: the first of a run of dropped records has one
  };
  // The sender's clock as seen here: 100 at the last record, running with this client's.
  double base = engine::Time::time();
  float last = 100;
  // The limit lies between 3 and 6 seconds here, since 3 is taken and 6 is not. The first three
  // rows are one run of dropped records, so only 1e8 writes a line. The accepted rows end that
  // run, and 1e6 therefore writes a line again.
  for (const Case& c : std::vector<Case>{{1e8f, false, 1}, {30, false, 0}, {6, false, 0}, {3, true, 0}, {1, true, 0}, {1e6f, false, 1}}) {
    SCOPED_TRACE(c.ahead);
    log.Clear();
    const std::string record =
        STUCONTROL(1, 0, 1, 0, 33.3f, 33.3f, 0, last + static_cast<float>(engine::Time::time() - base) + c.ahead).GetString();
    // The record's text rounds the time, so the expected value is read back from the text instead
    // of taken from the sum above.
    const float t = STUCONTROL(record).time;  // as written, to the millisecond
    Logic::AddInfo("20", record);
    Frames();
    EXPECT_EQ(log.Count("ahead of its sender's clock dropped"), c.lines);
    // If a dropped record did move this mark, every real record after it would look old and the
    // character would stand still.
    EXPECT_FLOAT_EQ(p20->_lastTime, c.taken ? t : last) << "a dropped record moves no stale mark";
    if (c.taken) {
      // The reference moves only with an accepted record, as the sender's clock does on the
      // receiving side. After a dropped one the next row still counts from the last good record.
      last = t;
      base = engine::Time::time();
    }
  }
  // The real records that follow are applied.
  const std::string real = STUCONTROL(1, 1, 0, 0, 2, 3, 90, last + 0.2f).GetString();
  Logic::AddInfo("20", real);
  Frames();
  EXPECT_FLOAT_EQ(p20->_lastTime, STUCONTROL(real).time);
  // This client's frame stalled for 20 s of wall clock, of which its game clock counts a third of
  // a second: the sender's clock went on, and its next record, 19 s on, is taken.
  p20->_lastTakenWall -= 20;
  // By the game clock alone this record would be about 19 seconds ahead, well beyond the 6 that
  // were refused above. With 20 seconds of wall clock since the last accepted record it lies
  // within the allowance.
  const std::string afterStall = STUCONTROL(1, 1, 0, 0, 2, 3, 90, STUCONTROL(real).time + 19).GetString();
  Logic::AddInfo("20", afterStall);
  Frames();
  EXPECT_FLOAT_EQ(p20->_lastTime, STUCONTROL(afterStall).time);
}

TEST_F(MatchTest, TheNewRoomMastersClientTakesTheRobotsOverWhereTheyStandAndOthersTakeTheirNewClock) {
  // With player 20 as the master, robot 3 starts out as a character moved from elsewhere, which
  // the next assertion confirms.
  EnterMatch("20");
  Person* robot = Char("3");
  ASSERT_FALSE(robot->AI());
  Release();
  // Player 20 drove the robot on a clock far ahead of this client's.
  Logic::AddInfo("3", STUCONTROL(0, 0, 0, 0, 1, 1, 0, 50000).GetString());
  Frames();
  ASSERT_FLOAT_EQ(robot->_lastTime, 50000);

  // Robot lists that name no robot of the room, or too many, change nothing.
  Json tooMany = Json::array();
  // Seven entries are one more than the room has seats. They all name a real robot, so only the
  // length can be the reason for refusing them.
  for (int i = 0; i < 7; ++i) tooMany.push_back("3");
  for (const Json& body : {Json{{"masterUid", "10001"}}, Json{{"masterUid", "10001"}, {"robotUid", "3"}},
                           Json{{"masterUid", "10001"}, {"robotUid", tooMany}}, Json{{"masterUid", "10001"}, {"robotUid", {"77"}}}}) {
    Push("onChangeMaster", body);
    Frames();
    // Each of the four bodies names this client as the master, so a faulty robot list alone must
    // stop the handover: no list, a text, too many names, and a uid that is not in the room. The
    // robot's clock must stay at 50000 too.
    EXPECT_FALSE(robot->AI()) << body.dump();
    EXPECT_FLOAT_EQ(robot->_lastTime, 50000) << body.dump();
  }
  // Another client becomes the master: the robot's records come on its clock from now on.
  Push("onChangeMaster", {{"masterUid", "21"}, {"robotUid", {"3"}}});
  Frames();
  EXPECT_FALSE(robot->AI());
  // Against the old mark of 50000 a time of 7 would be long out of date. It is taken because the
  // change of master clears that mark, and without this the robot would stay frozen for everyone
  // but its new driver.
  Logic::AddInfo("3", STUCONTROL(0, 0, 0, 0, 1, 1, 0, 7).GetString());
  Frames();
  EXPECT_FLOAT_EQ(robot->_lastTime, 7) << "the new master's first record sets the clock";

  // This client becomes the master: it drives the robot from where it stands.
  const engine::Vector3 from = robot->transform()->position();
  Push("onChangeMaster", {{"masterUid", "10001"}, {"robotUid", {"3"}}});
  Frames();
  EXPECT_TRUE(robot->AI());
  EXPECT_TRUE(room->IsControledAI("3"));
  EXPECT_EQ(logic->_aiManager, std::vector<std::string>{"3"});
  EXPECT_EQ(robot->gameObject()->layer, engine::LayerMask::NameToLayer("AI"));
  // The distance is measured from the spot noted before the handover. The match has to be released
  // for this, which is why Release runs near the top of the test.
  ASSERT_TRUE(world->RunUntil([&] { return (robot->transform()->position() - from).magnitude() > 1; }, 10.0)) << "the robot walks";
  // A repeat hands nothing over twice.
  Push("onChangeMaster", {{"masterUid", "10001"}, {"robotUid", {"3"}}});
  Frames();
  // The uid must still be listed once; a second entry would mean that the robot had been handed
  // over twice.
  EXPECT_EQ(room->GetAIManager(), std::vector<std::string>{"3"});
}

namespace {

/// One way the match ends: the end pushes in order, then the own account's gold and the own
/// slot's gold text (empty: the own player is not shown).
struct EndCase {
  // Becomes the last part of the test's name, so it has to be unique and made of letters and
  // digits.
  const char* name;
  // One push for each element, so a row can send an end without a usable list before or after a
  // real ranking.
  std::vector<Json> ends;
  // The account starts with 500, so this is 500 plus what the match brought in.
  int gold;
  std::string shown;
};

// The gold is passed as Json, so a row can put any kind of value there.
Json Entry(const std::string& uid, const Json& gold) { return {{"uid", uid}, {"gold", gold}}; }
Json Ranked(std::vector<Json> entries) { return {{"playerList", Json(std::move(entries))}}; }

/// A hundred thousand entries for two uids, the own first with 70.
Json Crowd() {
  std::vector<Json> entries = {Entry("10001", 70)};
  // Odd steps go to player 20 and even ones to 10001, so the own uid returns fifty thousand times.
  // Only its first entry with 70 may count.
  for (int i = 0; i < 100000; ++i) entries.push_back(Entry(i % 2 ? "20" : "10001", i));
  return Ranked(std::move(entries));
}

// The account starts at 500. INT_MAX on top of that stays at INT_MAX, -100000 adds nothing, the
// first of two own entries gives 550, and the crowd's first gives 570. In the fourth row the empty
// end leaves room for the ranking with 40, which gives 540, and the later 99 is ignored. A match
// that never gets a ranking keeps 500 and shows no own card.
const std::vector<EndCase> kEnds = {
    {"GoldAtIntMaxSaturates", {Ranked({Entry("10001", INT_MAX)})}, INT_MAX, "2147483647"},
    {"NegativeGoldShowsZeroAndTakesNothing", {Ranked({Entry("10001", -100000), Entry("20", 5)})}, 500, "0"},
    {"TheOwnUidTwiceCountsItsFirstEntry", {Ranked({Entry("10001", 50), Entry("10001", 900), Entry("20", 60)})}, 550, "50"},
    {"AnEndWithoutAListThenTheRanking", {Json::object(), Ranked({Entry("10001", 40)}), Ranked({Entry("10001", 99)})}, 540, "40"},
    {"AnEndWithoutAListAloneStillLeadsBack", {{{"playerList", "none"}}, Json::object()}, 500, ""},
    {"AHundredThousandEntriesEachUidOnce", {Crowd()}, 570, "70"},
};

// MatchTest is already a complete fixture, so the parameter is added through the interface class.
class MatchEndTest : public MatchTest, public ::testing::WithParamInterface<EndCase> {};

}  // namespace

TEST_P(MatchEndTest, TheFirstRankingIsTakenAndTheMatchLeadsBackToTheLobby) {
  const EndCase& c = GetParam();
  EnterMatch();
  ASSERT_EQ(UserInfo::Instance().GOLD, 500);
  for (const Json& end : c.ends) {
    Push("onGameEnd", end);
    Frames();
    // Checked after each push: the first one ends the match even when it carries no ranking, and
    // the later ones must not undo that.
    EXPECT_TRUE(logic->IsGameEnd());
    EXPECT_TRUE(room->ROOMEND());
  }
  engine::Transform* own = nullptr;
  // The end page appears only after a wait, and the second on top keeps the limit clear of that
  // boundary.
  ASSERT_TRUE(world->RunUntil([&] { return logic->_endShown; }, Logic::kEndWait + 1.0));
  FightUI* hud = FightUI::Instance();
  ASSERT_NE(hud, nullptr);
  // Goes through the six cards and stops at the first that is both shown and marked as the own
  // one. If there is none, the pointer stays null, which is what a row with an empty text expects.
  for (int i = 0; i < 6 && !own; ++i) {
    engine::Transform* slot = hud->_endPage->transform()->Find("People/" + std::to_string(i));
    // The card marked as the local player's (names show as the room knows them).
    if (slot->gameObject()->activeSelf() && slot->Find("Me")->gameObject()->activeSelf()) own = slot;
  }
  if (c.shown.empty()) {
    EXPECT_EQ(own, nullptr);
  } else {
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Find("Money/Text")->gameObject()->GetComponent<engine::Text>()->text, c.shown);
  }
  // Read while the end page is up and once more in the lobby below, so the winnings must be
  // credited by now and must not be credited a second time on the way back.
  EXPECT_EQ(UserInfo::Instance().GOLD, c.gold);
  ASSERT_TRUE(world->RunUntil([] { return engine::SceneManager::GetActiveSceneName() == "MainUI"; }, 20.0)) << "back to the lobby";
  EXPECT_EQ(UserInfo::Instance().GOLD, c.gold);
}

// The generator turns each row's name into the test's suffix, so a failure names its case instead
// of a number.
INSTANTIATE_TEST_SUITE_P(Ends, MatchEndTest, ::testing::ValuesIn(kEnds), [](const auto& info) { return std::string(info.param.name); });
