#pragma once
// The real "Login" and "MainUI" scenes on the virtual clock over the scripted protocol transport:
// the test plays the server for the lobby, the room and the shop.
#include "game/session_fixture.h"
#include "room/MainUI.h"
#include "room/Room.h"
#include "ui/RankingList.h"

namespace lobbytest {

using sessiontest::Json;
using sessiontest::Sent;

class LobbyTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    MainUI::_showedOnce = false;
  }

  /// Role 0 with its skins 101 and 102 (102 in use), role 1 with 201; 500 gold.
  static Json Account() {
    return {{"code", 200},
            {"uid", "10001"},
            {"name", "Me"},
            {"gold", 500},
            {"role", Json::array({{{"roleId", 0}, {"skin", {101, 102}}}, {{"roleId", 1}, {"skin", {201}}}})},
            {"useRole", 0},
            {"useSkin", 102}};
  }
  static Json Player(const std::string& uid, int role, int skin, int state = 0) {
    return {{"uid", uid}, {"roleId", role}, {"skinId", skin}, {"name", "P" + uid}, {"state", state}};
  }

  void EnterLobby() {
    Start();
    LogIn(Account());
    ASSERT_TRUE(world->RunUntil([] { return MainUI::Instance() != nullptr; }, 10.0));
    world->RunFor(0.5);
    ui = MainUI::Instance();
  }

  /// Play pressed; the server answers with `players` (the own player included or not).
  void JoinRoom(const Json& players) {
    ui->RegRoomPlayer();
    Respond(Expect("room.roomHandler.getUnwantedRoomId"), {{"code", 200}, {"roomId", 5}});
    Respond(Expect("room.roomHandler.roomAddPlayer"), {{"code", 200}, {"playerList", players}});
    Frames(2);
    ASSERT_NE(Room::Instance(), nullptr);
  }

  engine::GameObject* Lobby(const std::string& path) const {
    engine::Transform* t = ui->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  bool ReadyButtonOn() const { return ui->_readyBtn->interactable; }

  MainUI* ui = nullptr;
};

}  // namespace lobbytest
