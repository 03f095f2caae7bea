// Fuzzes a match in play: the real fight scene with its arena, three characters (the own player
// 1, the player 20 and the robot 3 this client drives) and the match clock running. Each input
// is either a push of the match or the room (first byte's high bit set; the route from its other
// bits, the body the rest) through the real protocol client, or relayed records from one sender
// (the sender from the first byte, one record per line of the rest) through the controller's
// queue. A push that ends the match or takes a participant away makes the next input find a
// fresh match.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/World.h"
#include "match/Logic.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"
#include "session/UserInfo.h"
#include "ScriptedClient.h"

using namespace tb::pomelo;

namespace {

const char* const kPushRoutes[] = {"onBroadcast",   "onPickUpGold",  "onPickDownGold",   "onUniteGold",  "onPickUpBox",
                                   "onPickDownBox", "onAddItem",     "onPlayerDeadOrNabiosis", "onExchangeGhost",
                                   "onChangeMaster", "onAddRoom",    "onUseSkinId",      "onReady",      "onExitRoom",
                                   "onTimeStart",   "onGameStart",   "onGameEnd"};
const char* const kSenders[] = {"20", "3", "1", "99"};

struct Rig : ScriptedClient {
  Rig() {
    ScriptedTransport* net = transports.back();
    net->AcceptConnection();
    world->Frame();
    net->Deliver(EncodePackage(PackageType::Handshake, R"({"code":200,"sys":{}})"));
    world->Frame();
  }

  /// The match in play, made anew when there is none or it has ended or lost a participant.
  Logic* Match() {
    Logic* logic = Logic::Instance();
    Room* room = Room::Instance();
    if (logic && room && !logic->IsGameEnd() && room->_personDic.size() == 3 && logic->_gameReady) return logic;
    // Leaving the fight scene takes its controller and the room with it.
    if (!world->LoadSceneNow("MainUI")) std::abort();
    world->RunFrames(2);
    UserInfo& user = UserInfo::Instance();
    user.UID = "1";
    user.NAME = "P1";
    user.PERSON = 0;
    user.SKIN = 102;
    Room::_roomId = "5";
    ConnectionCenter* center = ConnectionCenter::Instance();
    if (!center) std::abort();
    room = engine::GameObject::Create("Room", center->transform())->AddComponent<Room>();
    world->Frame();
    room->AddPlayer("20", 1, 201, "P20", true);
    room->AddPlayer("3", 0, 101, "Robot3", true);
    Logic::AddPos("1", 1);
    Logic::AddPos("20", 4);
    Logic::AddPos("3", 2);
    Logic::_condition = 600;
    room->_mapName = "Map/Map1";
    room->_ghostId = "20";
    room->_gameTime = 30;
    room->AddAI("1", "3");
    if (!world->LoadSceneNow("FightScene")) std::abort();
    if (!world->RunUntil([] { return Logic::Instance() && Logic::Instance()->_gameReady; }, 40.0)) std::abort();
    Push("onTimeStart", "{}");
    if (!world->RunUntil([] { return Room::Instance() && Room::Instance()->_gameStart; }, 10.0)) std::abort();
    transports.back()->TakeSent();
    return Logic::Instance();
  }

  void Push(const char* route, const std::string& body) {
    transports.back()->Deliver(EncodePackage(PackageType::Data, EncodeMessage({MessageType::Push, 0, false, 0, route, body})));
    world->Frame();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Rig rig;
  if (size < 1) return 0;
  rig.Match();
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const unsigned pick = data[0];
  if (pick & 0x80) {
    rig.Push(kPushRoutes[(pick & 0x7f) % std::size(kPushRoutes)], rest);
  } else {
    const char* sender = kSenders[pick % std::size(kSenders)];
    size_t from = 0;
    while (from <= rest.size()) {
      const size_t end = std::min(rest.find('\n', from), rest.size());
      Logic::AddInfo(sender, rest.substr(from, end - from));
      from = end + 1;
    }
  }
  rig.world->RunFrames(3);
  rig.transports.back()->TakeSent();
  return 0;
}
