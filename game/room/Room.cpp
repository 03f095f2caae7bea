/*
 * Keeps the record of who is in the room and turns the server's pushes into changes of the lobby,
 * the ranking list and the match. Start registers one handler per push route before it asks to
 * join, so no push of the new room finds its route empty. The handlers meet in _personDic, keyed
 * by uid, from which the ghost, the robots and the exits find their model and character. GameStart
 * sets the timers for the countdown and for Release, which raises _gameStart and sets characters
 * and robots going. Before that flag is up, a robot taken over is only reported as loaded;
 * afterwards it gets its controller at once.
 */
#include "room/Room.h"

#include <algorithm>

#include "analytics/TalkingDataC.h"
#include "character/AI.h"
#include "character/Person.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "fx/ActiveLook.h"
#include "match/Logic.h"
#include "match/hud/FightUI.h"
#include "match/MyTimeManager.h"
#include "platform/Pomelo.h"
#include "room/MainUI.h"
#include "session/ConnectionCenter.h"
#include "session/MessageBody.h"
#include "session/UserInfo.h"
#include "ui/RankingList.h"

using tb::Json;
using tb::JsonValue;
using tb::pomelo::Message;

std::string Room::_roomId;
Room* Room::_instance = nullptr;

using MessageBody::Has;
using MessageBody::IntOf;
using MessageBody::TextOf;

TB_REGISTER_COMPONENT(Room)

namespace {
/// A list of participants holds at most one entry per seat; a longer one is refused whole.
bool Fits(const JsonValue& list, const std::string& what) {
  if (list.size() <= Room::kSeats) return true;
  engine::Log::Warning("Room: " + what + " of " + std::to_string(list.size()) + " entries for " + std::to_string(Room::kSeats) +
                       " seats refused");
  return false;
}
}  // namespace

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
    // The routes stay in the controller's table when the room goes, since OnDestroy does not take
    // them out. The handlers therefore hold a Ref and drop the push when it yields null.
    engine::Ref<Room> self(this);
    auto route = [&](const char* name, void (Room::*handler)(const Message&)) {
      center->RegServerPushFun(name, [self, handler](const Message& m) {
        if (Room* r = self.get()) (r->*handler)(m);
      });
    };
    route("onAddRoom", &Room::OnAddCallBack);
    // A skin change is handled as an add of a uid that is already known. AddPlayer lets it through
    // even with every seat taken and passes the new skin on.
    route("onUseSkinId", &Room::OnAddCallBack);
    route("onReady", &Room::OnReadyCallBack);
    route("onGameStart", &Room::OnStartCallBack);
    route("onExitRoom", &Room::OnExitCallBack);
    route("onSendMessageTime", &Room::OnTimeCallBack);
    route("onExchangeGhost", &Room::OnExchangeGhostCallBack);
    route("onChangeMaster", &Room::OnChangeMasterCallBack);
    // Someone may have started the join already; a second one would ask for another seat.
    if (!center->Joining()) center->SendAddRoom(static_cast<int>(_roomType));
  }
  const UserInfo& user = UserInfo::Instance();
  // The own player gets a stand at once, without waiting for the server's answer to the join.
  if (MainUI* lobby = MainUI::Instance()) lobby->AddPerson(user.UID, user.PERSON, user.SKIN, false, user.NAME);
}

void Room::OnDestroy() {
  _aiManager.clear();
  // The records only refer to the models, so these must be destroyed before clear() drops the last
  // way to reach them from here.
  for (auto& [uid, info] : _personDic)
    if (info.obj) engine::Destroy(info.obj);
  _personDic.clear();
  RankingList::ClearAllPlayer();
  if (MyTimeManager* timers = GetComponent<MyTimeManager>()) timers->Clear();
  // A newer room may already have put itself here; clearing the pointer regardless would hide that
  // one.
  if (_instance == this) _instance = nullptr;
}

// ------------------------------------------------------------------------------ participants

void Room::AddPlayer(const std::string& uid, int roldId, int skinId, const std::string& name, bool ready) {
  // With six records a seventh uid is refused, while one of the six passes, because it replaces
  // its own record and takes no further seat.
  if (_personDic.size() >= kSeats && !_personDic.contains(uid)) {
    engine::Log::Warning("Room: all " + std::to_string(kSeats) + " seats are taken; player " + uid + " refused");
    return;
  }
  RankingList::AddPlayer(uid, roldId, skinId, name);
  if (MainUI* lobby = MainUI::Instance()) {
    lobby->AddPerson(uid, roldId, skinId, ready, name);
    return;
  }
  // Without a lobby the room still knows who is in it (no stand, no model).
  auto it = _personDic.find(uid);
  // A known uid keeps its stand and a new one takes the number of records: with two present it
  // gets 2. This must be worked out before the assignment below, whose operator[] inserts the uid
  // and raises the size.
  int index = it != _personDic.end() ? it->second.index : static_cast<int>(_personDic.size());
  // The new record carries no model, so the old one would stay in the scene with nothing referring
  // to it.
  if (it != _personDic.end() && it->second.obj) engine::Destroy(it->second.obj);
  _personDic[uid] = STUUIPERSONINFO(nullptr, roldId, skinId, ready, name, index, nullptr);
}

// The record itself stays in _personDic; removing it is the caller's business. The ranking entry
// is dropped even for a uid that has no record.
void Room::DelPlayer(const std::string& uid) {
  if (auto it = _personDic.find(uid); it != _personDic.end()) {
    if (it->second.obj) engine::Destroy(it->second.obj);
    if (FightUI* hud = FightUI::Instance()) hud->DelPlayerHead(uid);
  }
  RankingList::DelPlayerAwake(uid);
}

Person* Room::GetPerson(const std::string& uid) const {
  // A uid in the room also yields null while its record has no character, as in the lobby.
  auto it = _personDic.find(uid);
  return it == _personDic.end() ? nullptr : it->second.script.get();
}

Person* Room::Self() const { return _self.get(); }
void Room::Self(Person* person) { _self = person; }

bool Room::IsControledAI(const std::string& uid) const {
  return std::find(_aiManager.begin(), _aiManager.end(), uid) != _aiManager.end();
}

// Appends without looking for a duplicate, which is why OnChangeMasterCallBack asks IsControledAI
// first. mainId goes only into the log line.
void Room::AddAI(const std::string& mainId, const std::string& aiuid) {
  engine::Log::Info("------------------------- add AI " + mainId + " " + UserInfo::Instance().UID);
  _aiManager.push_back(aiuid);
}

// ------------------------------------------------------------------------------ ghost

void Room::SetGhost(const std::string& ghostId) {
  // The old ghost must lose its mark before _ghostId is overwritten, because the lookup needs the
  // old uid. Naming the same uid again switches the mark off and then on.
  if (auto it = _personDic.find(_ghostId); it != _personDic.end() && it->second.script) it->second.script->SetGhost(false);
  _ghostId = ghostId;
  SetGhost();
}

void Room::SetGhost() {
  if (RankingList* list = RankingList::Instance()) {
    list->_ghostUid = _ghostId;
    list->UpdateUI(1);
    // Levelled only after UpdateUI, so that during the redraw the list can still tell the previous
    // ghost from the new one.
    list->_oldGhostUid = list->_ghostUid;
  }
  // When the ghost has no character yet, only the list is updated; _ghostId keeps the uid for a
  // later call.
  if (auto it = _personDic.find(_ghostId); it != _personDic.end() && it->second.script) it->second.script->SetGhost(true);
}

// ------------------------------------------------------------------------------ pushes

void Room::OnAddCallBack(const Message& message) {
  const JsonValue& b = message.body;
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
    // The record must say ready before CheckAlreadySelected runs below, since that check looks at
    // the ready players.
    it->second = STUUIPERSONINFO(it->second, true);
  }
  if (lobby) lobby->CheckAlreadySelected();
}

void Room::OnExitCallBack(const Message& message) {
  if (!Has(message.body, "uid")) return;
  std::string uid = TextOf(message.body["uid"]);
  // Taken out of the room while still in the lobby: nothing would come next, so say so with the
  // retry, which logs in again and goes back to the lobby.
  if (uid == UserInfo::Instance().UID && MainUI::Instance() && !Logic::Instance()) {
    if (ConnectionCenter* center = ConnectionCenter::Instance())
      center->Logout("Network error, reason: the server took this player out of the room");
  }
  if (auto it = _personDic.find(uid); it != _personDic.end()) {
    engine::Log::Info("onExitRoom " + uid + " stand " + std::to_string(it->second.index));
    if (MainUI* lobby = MainUI::Instance()) lobby->ExitPlayer(it->second.index);
    // The character is cleared while its object still exists. The erase comes last because it ends
    // the iterator that these lines read from.
    if (Person* person = it->second.script.get()) person->Clear();
    if (it->second.obj) engine::Destroy(it->second.obj);
    _personDic.erase(it);
  }
  DelPlayer(uid);
}

void Room::OnStartCallBack(const Message& message) {
  // Each member of the push is optional, and one that is missing or malformed leaves the earlier
  // value in place. The lobby's countdown is started last, when map, ghost, seats and robots have
  // been taken in.
  const JsonValue& b = message.body;
  if (Has(b, "seatList") && b["seatList"].is_array() && Fits(b["seatList"], "onGameStart seatList")) {
    for (const JsonValue& s : b["seatList"]) {
      auto seat = IntOf(s, "seat");
      if (Has(s, "uid") && seat) Logic::AddPos(TextOf(s["uid"]), *seat);
    }
  }
  // 0 is the ghost room and any other number, 2 included, counts as whale.
  if (auto type = IntOf(b, "mapType")) _roomType = *type != 0 ? ERoomType::whale : ERoomType::ghost;
  if (Has(b, "mapName")) _mapName = TextOf(b["mapName"]);
  if (Has(b, "ghost")) _ghostId = TextOf(b["ghost"]);
  if (auto v = IntOf(b, "condition")) Logic::_condition = *v;
  if (auto v = IntOf(b, "unitOfTimeNum")) Logic::_jumpNum = *v;
  if (auto v = IntOf(b, "time")) _gameTime = *v;
  if (Has(b, "skyName")) _skyName = TextOf(b["skyName"]);
  if (Has(b, "masterUid")) {
    std::string master = TextOf(b["masterUid"]);
    // Only the master's client takes the robots on; the others leave _aiManager as it is.
    if (const UserInfo& user = UserInfo::Instance(); master == user.UID) {
      if (Has(b, "robotUid") && b["robotUid"].is_array() && Fits(b["robotUid"], "onGameStart robotUid"))
        for (const JsonValue& robot : b["robotUid"]) AddAI(master, TextOf(robot));
      if (TalkingDataC* analytics = TalkingDataC::Instance()) analytics->SendSkinUseEvent(user.PERSON, user.SKIN);
    }
  }
  engine::Log::Info("onGameStart map " + _mapName + " ghost " + _ghostId + " robots " + std::to_string(_aiManager.size()));
  if (MainUI* lobby = MainUI::Instance()) lobby->CountDownAnimalReady();
}

void Room::OnTimeCallBack(const Message& message) {
  if (!Has(message.body, "time")) return;
  // The time goes back as the text it came in, so no conversion can alter it.
  if (ConnectionCenter* center = ConnectionCenter::Instance()) center->SendTime(TextOf(message.body["time"]));
}

void Room::OnExchangeGhostCallBack(const Message& message) {
  engine::Log::Info("----------- OnExchangeGhostCallBack " + message.raw);
  if (Has(message.body, "uid")) SetGhost(TextOf(message.body["uid"]));
  if (FightUI* hud = FightUI::Instance(); hud && _roomType == ERoomType::ghost) hud->SetGhost(_ghostId);
}

void Room::OnChangeMasterCallBack(const Message& message) {
  const JsonValue& b = message.body;
  if (!Has(b, "masterUid") || !Has(b, "robotUid") || !b["robotUid"].is_array()) {
    engine::Log::Warning("Room: onChangeMaster without masterUid or robotUid ignored");
    return;
  }
  // Checked before the loop, so a list that is too long changes nothing at all.
  if (!Fits(b["robotUid"], "onChangeMaster robotUid")) return;
  const std::string master = TextOf(b["masterUid"]);
  const bool mine = master == UserInfo::Instance().UID;
  engine::Log::Info("onChangeMaster " + master + (mine ? ": this client drives the robots" : ""));
  ConnectionCenter* center = ConnectionCenter::Instance();
  for (const JsonValue& r : b["robotUid"]) {
    const std::string robot = TextOf(r);
    if (!_personDic.contains(robot)) continue;
    Person* person = GetPerson(robot);
    // The robot's records now come on the new master's game clock.
    if (person) person->ForgetRecordTimes();
    // Every client has reset the record times above, but only the new master goes on from here. A
    // robot it already drives is passed over, so a repeated push does not enter it twice.
    if (!mine || IsControledAI(robot)) continue;
    AddAI(master, robot);
    // In a running match the robot needs its controller now. Before the release, the entry made by
    // AddAI is enough for LoadOver and Release to find it later; only a character that exists
    // already is reported here.
    if (_gameStart) DriveRobot(robot);
    else if (person && center) center->LoadOverAI(robot);  // made here already: its loading is this client's to report
  }
  if (Logic* logic = Logic::Instance(); logic && mine) logic->_aiManager = _aiManager;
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
    // The four calls show 3, 2, 1 and 0 and leave -1 behind, so the number has to be set anew for
    // each start.
    _countNum = 3;
    int count = timers->CreateTimer(0, 4, 1, [self](int, const std::any&) {
      Room* r = self.get();
      if (!r) return;
      engine::Log::Info("countdown " + std::to_string(r->_countNum));
      if (FightUI* hud = FightUI::Instance()) hud->ShowNum(r->_countNum);
      --r->_countNum;
    });
    timers->StartTimer(count);
  }
  engine::GameObject* camera = engine::GameObject::FindWithTag("Camera");
  if (ActiveLook* look = camera ? camera->GetComponent<ActiveLook>() : nullptr) look->Ready(Self());
  if (FightUI* hud = FightUI::Instance()) hud->InitTime(_gameTime);
}

void Room::Release() {
  if (FightUI* hud = FightUI::Instance()) hud->InitShow();
  if (RankingList* list = RankingList::Instance()) {
    list->_ghostUid = _ghostId;
    list->UpdateUI(1);
    list->_oldGhostUid = list->_ghostUid;
  }
  // Raised before the robots are driven: from here on OnChangeMasterCallBack puts controllers on
  // by itself instead of leaving that to this method.
  _gameStart = true;
  engine::Log::Info("Room released");
  for (auto& [uid, info] : _personDic)
    if (Person* person = info.script.get()) person->RoomStart();
  for (const std::string& robot : _aiManager) DriveRobot(robot);
}

void Room::DriveRobot(const std::string& robot) {
  auto it = _personDic.find(robot);
  // The AI component itself marks a robot as driven, so Release and a change of master may both
  // come here without adding a second one. A robot without a record or model is left alone.
  if (it == _personDic.end() || !it->second.obj || it->second.obj->GetComponent<AI>()) return;
  AI* ai = it->second.obj->AddComponent<AI>();
  if (Person* person = it->second.script.get()) person->SetAI(ai);
}

void Room::EndRoom() {
  TalkingDataC* analytics = TalkingDataC::Instance();
  // The figures are read from the live character. Without analytics or a character no event is
  // sent, yet the room is still marked as ended.
  if (Person* p = Self(); analytics && p) {
    analytics->SendEndInfoEvent1(p->LIFELOSTNUM(), p->GHOSTNUM(), p->GHOSTTime(), p->DROPNUM(), p->BOOMNUM(), p->BECATCH(),
                                 p->BEFLATTEN(), p->REDROP());
    analytics->SendEndInfoEvent2(p->REBOOM(), p->RECATCH(), p->REBEFLATTEN(), p->BLINDDROP(), p->BLINDBOOM(), p->BLINDCATCH(),
                                 p->BLINDBEFLATTEN());
  }
  _roomEnd = true;
  engine::Log::Info("EndRoom");
}
