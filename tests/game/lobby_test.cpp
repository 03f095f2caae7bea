// The lobby screen: stands, skin choice, readiness and its countdown, the first-run tip.
#include "game/lobby_fixture.h"

#include <cmath>

#include "ui/RotateModel.h"

using namespace lobbytest;

TEST_F(LobbyTest, ReadyIsBlockedWhileAnotherReadyPlayerWearsTheOwnSkinUntilTheSkinChanges) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102), Player("20", 0, 102, 1), Player("21", 0, 102, 1), Player("22", 1, 201, 1)}));
  ui->CheckAlreadySelected();
  EXPECT_FALSE(ReadyButtonOn());
  ui->OnChangePrefab(1);  // the owned skin 101
  EXPECT_EQ(UserInfo::Instance().SKIN, 101);
  Expect("city.cityHandler.useSkin");
  EXPECT_TRUE(ReadyButtonOn());
}

TEST_F(LobbyTest, AtTheCountdownsEndWithEveryOwnedSkinTakenTheSkinStaysAndThePlayerReadies) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102), Player("20", 0, 101, 1), Player("21", 0, 102, 1)}));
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
  EXPECT_TRUE(Lobby("RoomWin/OutStands/0/Ready")->activeSelf());
}

TEST_F(LobbyTest, TheCountdownPicksTheFirstOwnedSkinNoReadyPlayerUses) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102), Player("20", 0, 102, 1)}));
  world->RunFor(31.5);
  Sent change = Expect("city.cityHandler.useSkin");
  EXPECT_EQ(change.body["skin"], "101");
  Respond(change, {{"code", -204}});  // refused: tried again
  EXPECT_EQ(Expect("city.cityHandler.useSkin").body["skin"], "101");
}

TEST_F(LobbyTest, PlayersFillTheLowestFreeStandAndASeventhLandsOnTheLast) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102), Player("20", 0, 101), Player("21", 1, 201), Player("22", 2, 301),
                        Player("23", 3, 401), Player("24", 4, 501)}));
  Room* room = Room::Instance();
  EXPECT_EQ(room->_personDic.at("10001").index, 0);
  EXPECT_EQ(room->_personDic.at("24").index, 5);
  Push("onExitRoom", {{"uid", "21"}});
  Frames();
  EXPECT_TRUE(Lobby("RoomWin/Stands/2/Image/Image")->activeSelf());
  EXPECT_FALSE(Lobby("RoomWin/OutStands/2/name")->activeSelf());
  Push("onAddRoom", Player("25", 5, 601));
  Push("onAddRoom", Player("26", 6, 701));
  Frames();
  EXPECT_EQ(room->_personDic.at("25").index, 2) << "the freed stand";
  EXPECT_EQ(room->_personDic.at("26").index, 5);
  ASSERT_TRUE(room->_personDic.at("25").obj);
  EXPECT_TRUE(room->_personDic.at("25").obj->transform()->IsChildOf(Lobby("RoomWin/Stands/2")->transform()));
}

TEST_F(LobbyTest, AfterReadySkinSlotsAndArrowsOnlyMoveTheHighlight) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102)}));
  ui->_readyBtn->Press();
  Respond(Expect("room.roomHandler.ready"), {{"code", 200}});
  Frames();
  pending.clear();
  ui->OnChangePrefab(1);
  ui->Change2Next();
  EXPECT_EQ(UserInfo::Instance().SKIN, 102);
  EXPECT_EQ(UserInfo::Instance().PERSON, 0);
  EXPECT_TRUE(NoRequest("city.cityHandler.useSkin"));
  EXPECT_TRUE(Lobby("RoomWin/SelfStand/Color/1")->transform()->GetChild(0)->gameObject()->activeSelf());
  EXPECT_FALSE(Lobby("RoomWin/Left")->activeSelf());
}

TEST_F(LobbyTest, TheFirstRunTipShowsOnlyAtTheFirstLobbyOfARun) {
  EnterLobby();
  EXPECT_TRUE(Lobby("Main/Tips1")->activeSelf());
  ASSERT_TRUE(world->LoadSceneNow("MainUI"));
  world->RunFrames(2);
  ASSERT_NE(MainUI::Instance(), nullptr);
  engine::Transform* tip = MainUI::Instance()->transform()->Find("Main/Tips1");
  EXPECT_FALSE(tip->gameObject()->activeSelf());
}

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
  std::vector<engine::Canvas*> canvases = engine::UI::RootCanvases();
  ASSERT_FALSE(canvases.empty());
  EXPECT_EQ(canvases.back()->gameObject(), center->gameObject()) << "the session canvas is drawn last, on top";

  engine::GameObject* close = Child("Warn/Di/Close");
  const engine::Vector2 at = close->GetComponent<engine::RectTransform>()->GetScreenRect().center();
  EXPECT_EQ(engine::EventSystem::current().Raycast(at), close) << "a click there reaches the panel, not the room";
  engine::EventSystem::current().PostClick(at);
  Frames(3);
  EXPECT_FALSE(Center() == center && WarnShown());
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Login");
}

TEST_F(LobbyTest, DraggingTheModelTurnsItAndLeftWinsWhenBothSidesCameInOneFrame) {
  EnterLobby();
  JoinRoom(Json::array({Player("10001", 0, 102)}));
  engine::GameObject* model = ui->GetCurrentObj();
  ASSERT_NE(model, nullptr);
  RotateModel* rotate = nullptr;
  for (engine::GameObject* root : world->roots())
    if (auto found = root->GetComponentsInChildren<RotateModel>(true); !found.empty()) rotate = found.front();
  ASSERT_NE(rotate, nullptr);
  struct Case {
    bool left, right;
    float sign;  // of the turn about the vertical axis
  };
  for (const Case& c : {Case{true, true, -1}, Case{true, false, -1}, Case{false, true, 1}}) {
    const engine::Quaternion before = model->transform()->localRotation();
    rotate->_isLeft = c.left;
    rotate->_isRight = c.right;
    Frames();
    const engine::Vector3 ahead = (model->transform()->localRotation() * before.Inverse()) * engine::Vector3::forward();
    const float turned = std::atan2(ahead.x, ahead.z);
    EXPECT_GT(turned * c.sign, 0) << c.left << c.right;
    EXPECT_FALSE(rotate->_isLeft || rotate->_isRight) << "one turn per drag report";
  }
}
