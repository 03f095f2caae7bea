// The lobby screen: stands, skin choice, readiness and its countdown, the first-run tip.
#include "game/lobby_fixture.h"

#include <cmath>
#include <fstream>
#include <string>

#include "match/Logic.h"
#include "ui/RotateModel.h"

using namespace lobbytest;

// Players 20 and 21 are ready (state 1) in skin 102 of role 0, which the own player wears too, so
// the check turns the button off. Player 22 is ready as well, but in role 1's skin 201, which does
// not compete with 101 or 102.
TEST_F(LobbyTest, ReadyIsBlockedWhileAnotherReadyPlayerWearsTheOwnSkinUntilTheSkinChanges) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102), Player("20", 0, 102, 1), Player("21", 0, 102, 1), Player("22", 1, 201, 1)}));
  ui->CheckAlreadySelected();
  EXPECT_FALSE(ReadyButtonOn());
  // The argument is a slot, not a skin id or a place in the account's list: slot 1 leads to 101
  // here, although the account names 101 first.
  ui->OnChangePrefab(1);  // the owned skin 101
  EXPECT_EQ(UserInfo::Instance().SKIN, 101);
  Expect("city.cityHandler.useSkin");
  EXPECT_TRUE(ReadyButtonOn());
}

// Players 20 and 21 hold 101 and 102, so the countdown finds no free skin to change to. The waits
// below stop at 29 seconds, when no ready request may have gone out, and run on to 31.5, when the
// automatic change and then the ready request are expected. The change is answered before ready is
// looked for.
TEST_F(LobbyTest, AtTheCountdownsEndWithEveryOwnedSkinTakenTheSkinStaysAndThePlayerReadies) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102), Player("20", 0, 101, 1), Player("21", 0, 102, 1)}));
  // As long as the countdown runs, a taken skin alone must not cause a change, although player 21
  // is already ready in 102.
  EXPECT_TRUE(NoRequest("city.cityHandler.useSkin", 60));
  world->RunFor(29.0);
  EXPECT_TRUE(NoRequest("room.roomHandler.ready"));
  world->RunFor(2.5);
  // Both of role 0's skins are taken: the skin stays and the change is still sent.
  Sent change = Expect("city.cityHandler.useSkin");
  EXPECT_EQ(change.body["skin"], "102");
  Respond(change, {{"code", 200}});
  Sent ready = Expect("room.roomHandler.ready");
  Respond(ready, {{"code", 200}});
  Frames(2);
  EXPECT_TRUE(ui->_ready);
  EXPECT_FALSE(ui->_readyBtn->interactable);
  // The own player comes first in the list and so has stand 0. Its ready mark is a third sign of
  // readiness beside the _ready flag and the blocked button.
  EXPECT_TRUE(Lobby("RoomWin/OutStands/0/Ready")->activeSelf());
}

// Player 20 is ready in 102, the skin in use, so the search through the owned skins 101 and 102
// ends at 101. The refusal must not end the matter: the second Expect wants another request, again
// for 101.
TEST_F(LobbyTest, TheCountdownPicksTheFirstOwnedSkinNoReadyPlayerUses) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102), Player("20", 0, 102, 1)}));
  world->RunFor(31.5);
  Sent change = Expect("city.cityHandler.useSkin");
  EXPECT_EQ(change.body["skin"], "101");
  Respond(change, {{"code", -204}});  // refused: tried again
  EXPECT_EQ(Expect("city.cityHandler.useSkin").body["skin"], "101");
}

// Six players fill the stands 0 to 5 in list order. When player 21 leaves, stand 2 is free while 3
// to 5 stay taken, so 25 gets index 2 and nobody moves up: 24 keeps index 5. With six seats taken
// again, 26 gets no person record and no ranking entry, only a log line.
TEST_F(LobbyTest, PlayersFillTheLowestFreeStandAndASeventhIsRefused) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102), Player("20", 0, 101), Player("21", 1, 201), Player("22", 2, 301),
                        Player("23", 3, 401), Player("24", 4, 501)}));
  Room* room = Room::Instance();
  EXPECT_EQ(room->_personDic.at("10001").index, 0);
  EXPECT_EQ(room->_personDic.at("24").index, 5);
  Push("onExitRoom", {{"uid", "21"}});
  Frames();
  // An empty stand shows its placeholder image and hides the name, so both halves of clearing it
  // are checked.
  EXPECT_TRUE(Lobby("RoomWin/Stands/2/Image/Image")->activeSelf());
  EXPECT_FALSE(Lobby("RoomWin/OutStands/2/name")->activeSelf());
  // Both joins are pushed before the next frames run, so the second meets a room that the first
  // has just filled.
  Push("onAddRoom", Player("25", 5, 601));
  Push("onAddRoom", Player("26", 6, 701));
  Frames();
  EXPECT_EQ(room->_personDic.at("25").index, 2) << "the freed stand";
  // The object has to exist before the next line goes through it to ask for its parent.
  ASSERT_TRUE(room->_personDic.at("25").obj);
  EXPECT_TRUE(room->_personDic.at("25").obj->transform()->IsChildOf(Lobby("RoomWin/Stands/2")->transform()));
  EXPECT_FALSE(room->_personDic.contains("26")) << "six seats are taken";
  EXPECT_EQ(room->_personDic.size(), Room::kSeats);
  EXPECT_EQ(room->_personDic.at("24").index, 5);
  // An index equal to the number of entries is how the lookup says that a uid is not listed.
  EXPECT_EQ(RankingList::GetPersonIndex("26"), static_cast<int>(RankingList::Entries().size())) << "no ranking entry";
  EXPECT_EQ(log.Count("player 26 refused"), 1);
  // A player already seated may still change skin.
  Push("onUseSkinId", Player("24", 4, 502));
  Frames();
  EXPECT_EQ(room->_personDic.at("24").skinid, 502);
}

// The same OnChangePrefab(1) that gives the player skin 101 before readiness must leave skin 102
// and role 0 alone afterwards. Only the highlight moves to slot 1, and the left arrow is hidden.
TEST_F(LobbyTest, AfterReadySkinSlotsAndArrowsOnlyMoveTheHighlight) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102)}));
  ui->_readyBtn->Press();
  Respond(Expect("room.roomHandler.ready"), {{"code", 200}});
  Frames();
  // Requests left over from joining and readying are dropped, so the check below sees only what
  // the two calls cause.
  pending.clear();
  ui->OnChangePrefab(1);
  ui->Change2Next();
  EXPECT_EQ(UserInfo::Instance().SKIN, 102);
  EXPECT_EQ(UserInfo::Instance().PERSON, 0);
  EXPECT_TRUE(NoRequest("city.cityHandler.useSkin"));
  EXPECT_TRUE(Lobby("RoomWin/SelfStand/Color/1")->transform()->GetChild(0)->gameObject()->activeSelf());
  EXPECT_FALSE(Lobby("RoomWin/Left")->activeSelf());
}

// MainUI::_showedOnce is static and outlives the scene, which is how a second lobby knows of the
// first. The fixture's SetUp sets it back to false; without that, an earlier test in the same
// process would already have used up the tip.
TEST_F(LobbyTest, TheFirstRunTipShowsOnlyAtTheFirstLobbyOfARun) {
  EnterLobby();
  EXPECT_TRUE(Lobby("Main/Tips1")->activeSelf());
  // Loading the scene again makes a new MainUI. The fixture's ui member still points to the old
  // one, so the lines below go through Instance() instead of Lobby().
  ASSERT_TRUE(world->LoadSceneNow("MainUI"));
  world->RunFrames(2);
  ASSERT_NE(MainUI::Instance(), nullptr);
  engine::Transform* tip = MainUI::Instance()->transform()->Find("Main/Tips1");
  EXPECT_FALSE(tip->gameObject()->activeSelf());
}

// The two panels differ by one character in their names: Tips1 is the first-run tip, Tips the
// notice. Opening the notice has to close the tip.
TEST_F(LobbyTest, TheNoticeOpensInPlaceOfTheFirstRunTipNotOverIt) {
  EnterLobby();
  ASSERT_TRUE(Lobby("Main/Tips1")->activeSelf());
  MainUI::Instance()->OnClickNotice();
  Frames();
  EXPECT_TRUE(Lobby("Main/Tips")->activeSelf());
  EXPECT_FALSE(Lobby("Main/Tips1")->activeSelf()) << "two tips stacked";
}

TEST_F(LobbyTest, TheWarningPanelIsDrawnAndHitAboveTheLobbyAndItsCloseReloadsLogIn) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102)}));
  ConnectionCenter* center = Center();
  center->Logout("Network error, reason: connection reset by peer");
  Frames();
  // The root canvases come in drawing order, so the last one covers the others.
  std::vector<engine::Canvas*> canvases = engine::UI::RootCanvases();
  ASSERT_FALSE(canvases.empty());
  EXPECT_EQ(canvases.back()->gameObject(), center->gameObject()) << "the session canvas is drawn last, on top";

  engine::GameObject* close = Child("Warn/Di/Close");
  // One screen point serves both the raycast and the click. The click therefore travels through
  // the event system as a real one does, and a lobby element lying above the button would catch
  // it.
  const engine::Vector2 at = close->GetComponent<engine::RectTransform>()->GetScreenRect().center();
  EXPECT_EQ(engine::EventSystem::current().Raycast(at), close) << "a click there reaches the panel, not the room";
  engine::EventSystem::current().PostClick(at);
  Frames(3);
  // The old session object may be gone or may remain with its panel hidden; only the same object
  // still showing the warning fails.
  EXPECT_FALSE(Center() == center && WarnShown());
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Login");
}

TEST_F(LobbyTest, DraggingTheModelTurnsItAndLeftWinsWhenBothSidesCameInOneFrame) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102)}));
  engine::GameObject* model = ui->GetCurrentObj();
  ASSERT_NE(model, nullptr);
  RotateModel* rotate = nullptr;
  // The search starts at the scene's roots and includes inactive objects, since the component's
  // place in the hierarchy is not fixed here.
  for (engine::GameObject* root : world->roots())
    if (auto found = root->GetComponentsInChildren<RotateModel>(true); !found.empty()) rotate = found.front();
  ASSERT_NE(rotate, nullptr);
  struct Case {
    bool left, right;
    float sign;  // of the turn about the vertical axis
  };
  // The first row sets both flags and expects the left turn's sign, the other two set one flag
  // each.
  for (const Case& c : {Case{true, true, -1}, Case{true, false, -1}, Case{false, true, 1}}) {
    const engine::Quaternion before = model->transform()->localRotation();
    rotate->_isLeft = c.left;
    rotate->_isRight = c.right;
    Frames();
    // Multiplying by the inverse of the earlier rotation leaves this frame's turn alone. Applied
    // to the forward vector, it gives a signed angle: a result of x 0.17 and z 0.98 is about +0.17
    // radians, and a turn the other way comes out negative.
    const engine::Vector3 ahead = (model->transform()->localRotation() * before.Inverse()) * engine::Vector3::forward();
    const float turned = std::atan2(ahead.x, ahead.z);
    EXPECT_GT(turned * c.sign, 0) << c.left << c.right;
    EXPECT_FALSE(rotate->_isLeft || rotate->_isRight) << "one turn per drag report";
  }
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer adds memory of its own to the process, so the absolute limit in the memory
// test applies only where this constant is false. GCC announces the sanitizer by a macro, Clang
// through __has_feature.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

/// What this process holds in memory now (VmRSS), in megabytes; -1 when it cannot be read.
double ResidentMegabytes() {
  // The line gives kilobytes. The six characters of "VmRSS:" are cut off, stod skips the blanks
  // and stops at the unit, so 51200 kB becomes 50. Without a readable file the loop never runs and
  // -1 is returned, which the test's first assertion catches.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return -1;
}

}  // namespace

TEST_F(LobbyTest, OversizedRoomListsAndPlayersBeyondTheSixSeatsAreRefusedAndMemoryStaysBounded) {
  EnterLobby();
  const double before = ResidentMegabytes();
  ASSERT_GT(before, 0);
  Json crowd = Json::array();
  // The uids run from 20 to 10019, and roles 0 to 4 go with the skins 101, 201, 301, 401 and 501.
  for (int i = 0; i < 10000; ++i) crowd.push_back(Player(std::to_string(20 + i), i % 5, 101 + 100 * (i % 5)));
  JoinRoom(crowd);
  Room* room = Room::Instance();
  EXPECT_EQ(room->_personDic.size(), 1u) << "only the own player: the list is refused whole";
  EXPECT_EQ(log.Count("a player list of 10000 for 6 seats refused"), 1);

  // One by one: the room fills its six seats and refuses the rest, one line each.
  for (int i = 0; i < 1000; ++i) Push("onAddRoom", Player(std::to_string(50000 + i), 0, 101));
  Frames();
  // The own player holds one seat, so the first five of the 1000 joins get in and 995 are refused,
  // each with a line.
  EXPECT_EQ(room->_personDic.size(), Room::kSeats);
  EXPECT_EQ(RankingList::Entries().size(), Room::kSeats - 1) << "the others (the own player joins it in the match)";
  EXPECT_EQ(log.Count("seats are taken; player"), 1000 - 5);

  // A start push naming more seats or robots than a room has takes none of them.
  Json seats = Json::array(), robots = Json::array();
  for (int i = 0; i < 10000; ++i) {
    seats.push_back({{"uid", std::to_string(i)}, {"seat", i}});
    robots.push_back(std::to_string(i));
  }
  Push("onGameStart", {{"seatList", seats}, {"masterUid", "10001"}, {"robotUid", robots}});
  Frames();
  EXPECT_TRUE(room->GetAIManager().empty());
  EXPECT_TRUE(Logic::_posDic.empty());
  // One line is for the seat list and one for the robot list; each is refused as a whole.
  EXPECT_EQ(log.Count("entries for 6 seats refused"), 2);

  const double after = ResidentMegabytes();
  std::cout << "resident memory: " << before << " MB before the lists, " << after << " MB after\n";
  EXPECT_LT(after - before, 200) << "the lists leave no characters or stands behind";
  // The growth limit above holds in every build, the limit on the whole process only without the
  // sanitizer's overhead.
  if (!kAddressSanitizer) {
    EXPECT_LT(after, 200) << "the whole test program";
  }
}

// The same push means two things. For player 20 it is an ordinary departure and _reLink stays
// false; for the own uid 10001 it must raise the warning.
TEST_F(LobbyTest, TakenOutOfTheRoomInTheLobbyTheWarningSaysSoAndTheRetryLogsInBackToTheLobby) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102), Player("20", 0, 101)}));
  Push("onExitRoom", {{"uid", "20"}});  // another player: no network warning
  Frames();
  EXPECT_FALSE(Center()->_reLink);
  Push("onExitRoom", {{"uid", "10001"}});
  Frames();
  ASSERT_TRUE(WarnShown()) << "the lobby would wait in a room it is no longer in";
  EXPECT_EQ(TextAt("Warn/Di/Text"), " Network error, reason: the server took this player out of the room ");
  EXPECT_EQ(TextAt("Warn/Di/Close/Label"), "Retry");
  ConnectionCenter* before = Center();
  Child("Warn/Di/Close")->GetComponent<engine::Button>()->Press();
  Frames(2);
  // The retry replaces the session object, so the log-in that follows runs on a new one.
  EXPECT_NE(Center(), before);
  LogIn(Account());
  EXPECT_TRUE(world->RunUntil([] { return MainUI::Instance() != nullptr; }, 10.0)) << "back in the lobby";
}
