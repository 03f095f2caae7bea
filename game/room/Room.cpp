#include "room/Room.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/World.h"
#include "match/Logic.h"
#include "match/MyTimeManager.h"
#include "room/MainUI.h"
#include "session/ConnectionCenter.h"
#include "session/MessageBody.h"
#include "session/UserInfo.h"
#include "ui/RankingList.h"

using tb::Json;
using tb::pomelo::Message;

std::string Room::_roomId;
Room* Room::_instance = nullptr;

namespace {

using MessageBody::Has;
using MessageBody::IntOf;
using MessageBody::TextOf;

engine::Component* FindIn(engine::GameObject& go, std::string_view type) {
  if (!go.activeInHierarchy()) return nullptr;
  for (auto& c : go.components())
    if (c->typeName() == type) return c.get();
  for (int i = 0; i < go.transform()->childCount(); ++i)
    if (engine::Component* c = FindIn(*go.transform()->GetChild(i)->gameObject(), type)) return c;
  return nullptr;
}

// A live component of a Part that may not be there (the fight HUD, the analytics), by its
// registered type name.
engine::Component* FindComponent(std::string_view type) {
  engine::World* world = engine::World::TryCurrent();
  if (!world) return nullptr;
  for (engine::GameObject* root : world->roots())
    if (engine::Component* c = FindIn(*root, type)) return c;
  return nullptr;
}

void CallHud(std::string_view method, const engine::MethodArg& arg = {}) {
  if (engine::Component* hud = FindComponent("FightUI")) hud->Invoke(method, arg);
}

void CallPerson(const engine::Ref<engine::Component>& person, std::string_view method, const engine::MethodArg& arg = {}) {
  if (engine::Component* p = person.get()) p->Invoke(method, arg);
}

}  // namespace

TB_REGISTER_COMPONENT(Room)

void Room::Reflect(engine::TypeBuilder<Room>& t) {
  t.Method("GameStart", &Room::GameStart).Method("LoadOver", &Room::LoadOver).Method("EndRoom", &Room::EndRoom);
}

void Room::Awake() {
  _instance = this;
  // The room's timers live and die with it.
  if (!GetComponent<MyTimeManager>()) gameObject()->AddComponent<MyTimeManager>();
}

void Room::Start() {
  ConnectionCenter* center = ConnectionCenter::Instance();
  if (center) {
    engine::Ref<Room> self(this);
    auto route = [&](const char* name, void (Room::*handler)(const Message&)) {
      center->RegServerPushFun(name, [self, handler](const Message& m) {
        if (Room* r = self.get()) (r->*handler)(m);
      });
    };
    route("onAddRoom", &Room::OnAddCallBack);
    route("onUseSkinId", &Room::OnAddCallBack);
    route("onReady", &Room::OnReadyCallBack);
    route("onGameStart", &Room::OnStartCallBack);
    route("onExitRoom", &Room::OnExitCallBack);
    route("onSendMessageTime", &Room::OnTimeCallBack);
    route("onExchangeGhost", &Room::OnExchangeGhostCallBack);
    // Someone may have started the join already; a second one would ask for another seat.
    if (!center->Joining()) center->SendAddRoom(static_cast<int>(_roomType));
  }
  const UserInfo& user = UserInfo::Instance();
  if (MainUI* lobby = MainUI::Instance()) lobby->AddPerson(user.UID, user.PERSON, user.SKIN, false, user.NAME);
}

void Room::OnDestroy() {
  _aiManager.clear();
  for (auto& [uid, info] : _personDic)
    if (info.obj) engine::Destroy(info.obj);
  _personDic.clear();
  RankingList::ClearAllPlayer();
  if (MyTimeManager* timers = GetComponent<MyTimeManager>()) timers->Clear();
  if (_instance == this) _instance = nullptr;
}

// ------------------------------------------------------------------------------ participants

void Room::AddPlayer(const std::string& uid, int roldId, int skinId, const std::string& name, bool ready) {
  RankingList::AddPlayer(uid, roldId, skinId, name);
  if (MainUI* lobby = MainUI::Instance()) {
    lobby->AddPerson(uid, roldId, skinId, ready, name);
    return;
  }
  // Without a lobby the room still knows who is in it (no stand, no model).
  auto it = _personDic.find(uid);
  int index = it != _personDic.end() ? it->second.index : static_cast<int>(_personDic.size());
  if (it != _personDic.end() && it->second.obj) engine::Destroy(it->second.obj);
  _personDic[uid] = STUUIPERSONINFO(nullptr, roldId, skinId, ready, name, index, nullptr);
}

void Room::DelPlayer(const std::string& uid) {
  if (auto it = _personDic.find(uid); it != _personDic.end()) {
    if (it->second.obj) engine::Destroy(it->second.obj);
    CallHud("DelPlayerHead", engine::MethodArg::Text(uid));
  }
  RankingList::DelPlayerAwake(uid);
}

engine::Component* Room::GetPerson(const std::string& uid) const {
  auto it = _personDic.find(uid);
  return it == _personDic.end() ? nullptr : it->second.script.get();
}

bool Room::IsControledAI(const std::string& uid) const {
  return std::find(_aiManager.begin(), _aiManager.end(), uid) != _aiManager.end();
}

void Room::AddAI(const std::string& mainId, const std::string& aiuid) {
  engine::Log::Info("------------------------- add AI " + mainId + " " + UserInfo::Instance().UID);
  _aiManager.push_back(aiuid);
}

// ------------------------------------------------------------------------------ ghost

void Room::SetGhost(const std::string& ghostId) {
  if (auto it = _personDic.find(_ghostId); it != _personDic.end()) CallPerson(it->second.script, "SetGhost", engine::MethodArg::Int(0));
  _ghostId = ghostId;
  SetGhost();
}

void Room::SetGhost() {
  if (RankingList* list = RankingList::Instance()) {
    list->_ghostUid = _ghostId;
    list->UpdateUI(1);
    list->_oldGhostUid = list->_ghostUid;
  }
  if (auto it = _personDic.find(_ghostId); it != _personDic.end() && it->second.script)
    CallPerson(it->second.script, "SetGhost", engine::MethodArg::Int(1));
}

// ------------------------------------------------------------------------------ pushes

void Room::OnAddCallBack(const Message& message) {
  const Json& b = message.body;
  auto roleId = IntOf(b, "roleId");
  auto skinId = IntOf(b, "skinId");
  if (!Has(b, "uid") || !Has(b, "name") || !roleId || !skinId) {
    engine::Log::Warning("Room: " + message.route + " without uid, skinId, roleId or name ignored");
    return;
  }
  AddPlayer(TextOf(b["uid"]), *roleId, *skinId, TextOf(b["name"]), false);
}

void Room::OnReadyCallBack(const Message& message) {
  if (!Has(message.body, "uid")) return;
  std::string uid = TextOf(message.body["uid"]);
  MainUI* lobby = MainUI::Instance();
  if (auto it = _personDic.find(uid); it != _personDic.end()) {
    engine::Log::Info("onReady " + uid + " stand " + std::to_string(it->second.index));
    if (lobby) lobby->ReadyPlayer(it->second.index);
    it->second = STUUIPERSONINFO(it->second, true);
  }
  if (lobby) lobby->CheckAlreadySelected();
}

void Room::OnExitCallBack(const Message& message) {
  if (!Has(message.body, "uid")) return;
  std::string uid = TextOf(message.body["uid"]);
  if (auto it = _personDic.find(uid); it != _personDic.end()) {
    engine::Log::Info("onExitRoom " + uid + " stand " + std::to_string(it->second.index));
    if (MainUI* lobby = MainUI::Instance()) lobby->ExitPlayer(it->second.index);
    CallPerson(it->second.script, "Clear");
    if (it->second.obj) engine::Destroy(it->second.obj);
    _personDic.erase(it);
  }
  DelPlayer(uid);
}

void Room::OnStartCallBack(const Message& message) {
  const Json& b = message.body;
  if (Has(b, "seatList") && b["seatList"].is_array()) {
    for (const Json& s : b["seatList"]) {
      auto seat = IntOf(s, "seat");
      if (Has(s, "uid") && seat) Logic::AddPos(TextOf(s["uid"]), *seat);
    }
  }
  if (auto type = IntOf(b, "mapType")) _roomType = *type != 0 ? ERoomType::whale : ERoomType::ghost;
  if (Has(b, "mapName")) _mapName = TextOf(b["mapName"]);
  if (Has(b, "ghost")) _ghostId = TextOf(b["ghost"]);
  if (auto v = IntOf(b, "condition")) Logic::_condition = *v;
  if (auto v = IntOf(b, "unitOfTimeNum")) Logic::_jumpNum = *v;
  if (auto v = IntOf(b, "time")) _gameTime = *v;
  if (Has(b, "skyName")) _skyName = TextOf(b["skyName"]);
  if (Has(b, "masterUid")) {
    std::string master = TextOf(b["masterUid"]);
    if (master == UserInfo::Instance().UID) {
      if (Has(b, "robotUid") && b["robotUid"].is_array())
        for (const Json& robot : b["robotUid"]) AddAI(master, TextOf(robot));
    }
  }
  engine::Log::Info("onGameStart map " + _mapName + " ghost " + _ghostId + " robots " + std::to_string(_aiManager.size()));
  if (MainUI* lobby = MainUI::Instance()) lobby->CountDownAnimalReady();
}

void Room::OnTimeCallBack(const Message& message) {
  if (!Has(message.body, "time")) return;
  if (ConnectionCenter* center = ConnectionCenter::Instance()) center->SendTime(TextOf(message.body["time"]));
}

void Room::OnExchangeGhostCallBack(const Message& message) {
  engine::Log::Info("----------- OnExchangeGhostCallBack " + message.raw);
  if (Has(message.body, "uid")) SetGhost(TextOf(message.body["uid"]));
  if (_roomType == ERoomType::ghost) CallHud("SetGhost", engine::MethodArg::Text(_ghostId));
}

// ------------------------------------------------------------------------------ match

void Room::LoadOver() {
  ConnectionCenter* center = ConnectionCenter::Instance();
  if (!center) return;
  center->LoadOver();
  for (const std::string& robot : _aiManager) center->LoadOverAI(robot);
}

void Room::GameStart() {
  engine::Log::Info("-------------GameStart------------");
  MyTimeManager* timers = GetComponent<MyTimeManager>();
  if (timers) {
    engine::Ref<Room> self(this);
    int release = timers->CreateTimer(kReleaseDelay, 1, 0, [self](int, const std::any&) {
      if (Room* r = self.get()) r->Release();
    });
    timers->StartTimer(release);
    _countNum = 3;
    int count = timers->CreateTimer(0, 4, 1, [self](int, const std::any&) {
      Room* r = self.get();
      if (!r) return;
      engine::Log::Info("countdown " + std::to_string(r->_countNum));
      CallHud("ShowNum", engine::MethodArg::Int(r->_countNum));
      --r->_countNum;
    });
    timers->StartTimer(count);
  }
  if (engine::GameObject* camera = engine::GameObject::FindWithTag("Camera")) {
    for (auto& c : camera->components())
      if (c->typeName() == "ActiveLook") c->Invoke("Ready");
  }
  CallHud("InitTime", engine::MethodArg::Int(_gameTime));
}

void Room::Release() {
  CallHud("InitShow");
  if (RankingList* list = RankingList::Instance()) {
    list->_ghostUid = _ghostId;
    list->UpdateUI(1);
    list->_oldGhostUid = list->_ghostUid;
  }
  _gameStart = true;
  engine::Log::Info("Room released");
  for (auto& [uid, info] : _personDic) CallPerson(info.script, "RoomStart");
  // The robot controller is added by name: it belongs to the robots' Part.
  if (!engine::Registry::Get().Find("AI")) return;
  for (const std::string& robot : _aiManager) {
    auto it = _personDic.find(robot);
    if (it == _personDic.end() || !it->second.obj) continue;
    if (it->second.obj->AddComponent("AI")) CallPerson(it->second.script, "SetAI");
  }
}

void Room::EndRoom() {
  // The end-of-match analytics read the character's counters; both Parts hook in through
  // TalkingDataC and Person once they exist.
  _roomEnd = true;
  engine::Log::Info("EndRoom");
}
