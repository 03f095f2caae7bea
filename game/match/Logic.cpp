/*
 * Runs one match on this client: it creates the characters, applies what the server and the other
 * players send, and opens the end screen. Awake registers the push handlers, Start sets up the
 * arena, and ReadyTimeStart places the characters and then sets _gameReady. From then on Update
 * passes the records that AddInfo queued by sender to MessageProcessing, while server pushes go
 * directly to the characters, the HUD and the managers of arena, items and bombs. The first end
 * push clears _gameReady, so later records are dropped. OnBackMainUI and UI_EndLoadingOpen lead
 * back to the lobby, and OnDestroy empties what outlives the object.
 */
#include "match/Logic.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "analytics/TalkingDataC.h"
#include "arena/GroundManager.h"
#include "character/Person.h"
#include "config/SkinConfig.h"
#include "engine/Animator.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Counters.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "match/BomManager.h"
#include "match/GoldMath.h"
#include "match/MatchTrace.h"
#include "match/MyTimeManager.h"
#include "match/NumberRange.h"
#include "match/SkillSystem.h"
#include "match/ToolManager.h"
#include "match/hud/ComparerPlayerInfo.h"
#include "match/hud/FightUI.h"
#include "platform/Pomelo.h"
#include "resources/IOCom.h"
#include "resources/Load.h"
#include "resources/LoadingUI.h"
#include "room/MainUI.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"
#include "session/MessageBody.h"
#include "session/Records.h"
#include "session/UserInfo.h"
#include "ui/RankingList.h"
#include "ui/SoundCom.h"

using MessageBody::Has;
using MessageBody::IntOf;
using MessageBody::TextOf;
using tb::Json;
using tb::JsonValue;
using tb::pomelo::Message;

Logic* Logic::_instance = nullptr;
int Logic::_condition = 0;
int Logic::_jumpNum = 0;
// Being static, the places and the record queues outlive a single Logic. OnDestroy therefore
// empties both, or the next match would begin with this one's entries.
std::map<std::string, int> Logic::_posDic;
Logic::InfoDic Logic::_infoDic;
bool Logic::_spectating = false;

TB_REGISTER_COMPONENT(Logic)

void Logic::Reflect(engine::TypeBuilder<Logic>& t) {
  t.Field("_canvas", &Logic::_canvas)
      .Field("_bm", &Logic::_bm)
      .Field("_gm", &Logic::_gm)
      .Field("_tm", &Logic::_tm)
      .Field("_light", &Logic::_light)
      .Method("UseSkill1", &Logic::UseSkill1)
      .Method("UseSkill2", &Logic::UseSkill2)
      .Method("OnBackMainUI", &Logic::OnBackMainUI)
      .Method("UI_EndLoadingOpen", &Logic::UI_EndLoadingOpen)
      .Method("ReadyTimeStart", &Logic::ReadyTimeStart);
}

namespace {

// A number field of an arena event: a whole or decimal number, -1 for anything else.
float EventNumber(const std::string& field) {
  float v = 0;
  const char* end = field.data() + field.size();
  // The whole field must be used up, so "12x" gives -1 just like an empty field. from_chars also
  // accepts texts such as "inf" and "nan", which is why the result is tested for being finite. A
  // genuine "-1" cannot be told from a malformed field.
  auto [p, ec] = std::from_chars(field.data(), end, v);
  if (field.empty() || ec != std::errc() || p != end || !std::isfinite(v)) return -1;
  return v;
}

// A whole-number field read from a number field: the whole part, kept inside int range.
int EventWhole(const std::string& field) {
  float v = EventNumber(field);
  // The clamp comes before the cast because converting a float outside int range is undefined. The
  // cast cuts towards zero: 3.9 gives 3 and -0.5 gives 0, while a malformed field stays -1.
  return static_cast<int>(std::clamp(v, -2e9f, 2e9f));
}

// Empty fields are kept, so "3,,5" gives three fields and an empty text gives one empty field. The
// result therefore has at least one element.
std::vector<std::string> SplitComma(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t at = text.find(',', from);
    out.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

// The coin of a gold-spread marker, by its name.
int MarkerCoin(const std::string& name) {
  if (name == "3") return ToolManager::GOLDNUM;
  if (name == "2") return ToolManager::SILVERNUM;
  return ToolManager::COPPERNUM;
}

// Where a tile is, as every client of the match must see it: a tile dropping or travelling along
// its waypoints is told by what it is doing, since where it is on the way, moment by moment,
// depends on when each client's physics steps fall; a tile at rest by its position in
// hundredths of a unit.
std::string TilePlace(const Ground& g) {
  if (g.Dropping()) return "dropping";
  if (g.Travelling()) return "travelling";
  const engine::Vector3 p = g.transform()->position();
  // Rounding to hundredths hides tiny float differences between clients: a tile at (1.5, 0, -2.25)
  // reads "150,0,-225".
  return std::to_string(std::lround(p.x * 100)) + ',' + std::to_string(std::lround(p.y * 100)) + ',' +
         std::to_string(std::lround(p.z * 100));
}

// The ranking of an end's "playerList": entries with a uid and a gold, each uid once, most gold first.
std::vector<Logic::STUPlayerInfo> Ranking(const JsonValue& players) {
  std::vector<Logic::STUPlayerInfo> list;
  std::unordered_set<std::string> listed;
  for (const JsonValue& p : players) {
    auto gold = IntOf(p, "gold");
    if (!Has(p, "uid") || !gold) continue;
    // A uid counts once, with its first entry: a later one must not change what it is credited.
    std::string uid = TextOf(p["uid"]);
    // The uid is marked as listed only after its entry has passed the check above. An entry
    // without gold does not use up the uid, and a later complete entry for it still counts. insert
    // copies the text, so moving it afterwards is fine.
    if (listed.insert(uid).second) list.emplace_back(std::move(uid), 0, std::string(), *gold);
  }
  if (list.size() < static_cast<size_t>(players.size()))
    engine::Log::Warning("OnGameEndCallBack: " + std::to_string(players.size() - list.size()) +
                         " entries without uid and gold or repeating a uid skipped");
  std::sort(list.begin(), list.end(), ComparerPlayerInfo());
  return list;
}

Person* Participant(const std::string& uid) {
  Room* room = Room::Instance();
  return room ? room->GetPerson(uid) : nullptr;
}

}  // namespace

// ------------------------------------------------------------------------------ static facts

void Logic::AddPos(const std::string& uid, int pos) { _posDic[uid] = pos; }

// An unknown uid gets place 0, which a caller cannot tell from a uid that was really given place
// 0.
int Logic::GetPos(const std::string& uid) {
  auto it = _posDic.find(uid);
  return it == _posDic.end() ? 0 : it->second;
}

void Logic::AddInfo(const std::string& uid, const std::string& info) {
  if (MatchTrace::On()) MatchTrace::Rx(uid, info);
  // Records are grouped by sender, and only the order within one sender is kept. If A1, B1 and A2
  // arrive between two updates, they are applied as A1, A2, B1.
  for (auto& [sender, records] : _infoDic) {
    if (sender == uid) {
      records.push_back(info);
      return;
    }
  }
  _infoDic.emplace_back(uid, std::vector<std::string>{info});
}

// ------------------------------------------------------------------------------ lifecycle

void Logic::Awake() {
  engine::Application::SetTargetFrameRate(kFrameRate);
  _instance = this;
  // The handlers registered below capture this reference and not a plain pointer. A push or
  // loading event that arrives after the object was destroyed then finds null and is ignored.
  engine::Ref<Logic> self(this);
  LoadingUI::SetHandler(LoadingUI::Event::UI_EndLoadingOpen, this, [self] {
    if (Logic* l = self.get()) l->UI_EndLoadingOpen();
  });
  ConnectionCenter* center = ConnectionCenter::Instance();
  if (!center) return;
  auto route = [&](const char* name, void (Logic::*handler)(const Message&)) {
    center->RegServerPushFun(name, [self, handler](const Message& m) {
      if (Logic* l = self.get()) (l->*handler)(m);
    });
  };
  route("onBroadcast", &Logic::OnBroadcastCallBack);
  route("onGameEnd", &Logic::OnGameEndCallBack);
  route("onPlayerDeadOrNabiosis", &Logic::OnOtherDeadCallBack);
  route("onPickUpGold", &Logic::OnPickUpGoldCallBack);
  route("onPickDownGold", &Logic::OnPickDownGoldCallBack);
  route("onUniteGold", &Logic::OnUniteGoldCallBack);
  route("onPickUpBox", &Logic::OnPickUpBoxCallBack);
  route("onPickDownBox", &Logic::OnPickDownBoxCallBack);
  route("onAddItem", &Logic::OnAddItemCallBack);
  route("onTimeStart", &Logic::OnTimeStartCallBack);
}

void Logic::Start() {
  _uid = UserInfo::Instance().UID;
  if (ConnectionCenter* center = ConnectionCenter::Instance()) center->ClearReceive();
  if (FightUI* hud = FightUI::Instance()) hud->ShowGameType();
  GroundManager* gm = GetGM();
  Room* room = Room::Instance();
  if (!gm || !room) {
    engine::Log::Error("Logic: no arena or no room; the match cannot start");
    return;
  }
  gm->InitGround(room->_mapName);
}

void Logic::Update() {
  if (MatchTrace::On()) Snapshot();
  if (!_gameReady) {
    // Records that arrive before the characters exist or after the end screen opened are dropped.
    for (auto& [sender, records] : _infoDic) engine::Counters::Get().AddLate(records.size());
    _infoDic.clear();
    return;
  }
  // Done before the early return below, so the figures of remote characters are also renewed in a
  // frame that brought no records.
  CountRemotes();
  if (_infoDic.empty()) return;
  // Take the queues first: applying a record may relay (and so queue) nothing here, but a
  // record must never be applied twice.
  InfoDic queues;
  queues.swap(_infoDic);
  // Records queued under this client's own uid are discarded here without being applied, as the
  // swap has already taken them out of _infoDic.
  for (auto& [sender, records] : queues)
    if (sender != _uid) MessageProcessing(sender, records);
}

void Logic::OnDestroy() {
  if (MainUI* lobby = MainUI::Instance()) lobby->Clear();
  if (FightUI* hud = FightUI::Instance()) hud->Clear();
  _infoDic.clear();
  if (ToolManager* tm = GetTM()) tm->Clear();
  if (GroundManager* gm = GetGM()) gm->Clear();
  _posDic.clear();
  if (Room* room = Room::Instance()) engine::Destroy(room->gameObject());
  // Only cleared if it still points here: another Logic may already have entered itself in its
  // Awake, and that entry must survive.
  if (_instance == this) _instance = nullptr;
}

// ------------------------------------------------------------------------------ accessors

ToolManager* Logic::GetTM() const { return _tm.get(); }
GroundManager* Logic::GetGM() const { return _gm.get(); }
BomManager* Logic::GetBM() const { return _bm.get(); }

void Logic::COIN(int value) {
  _coinNum = value;
  if (ConnectionCenter* center = ConnectionCenter::Instance()) center->ShowCoin(value);
}

// ------------------------------------------------------------------------------ characters

engine::GameObject* Logic::AddPerson(const std::string& res, const std::string& uid, int roleId, int skinId, bool self) {
  const engine::Template* source = IOCom::Instace().LoadResource(res);
  // Without the character's template the match cannot go on for this client, so it logs out with
  // the role id as the reason. With no connection centre the same text is only logged. Callers
  // must expect null.
  if (!source) {
    if (ConnectionCenter* center = ConnectionCenter::Instance()) center->Logout("Load error " + std::to_string(roleId));
    else engine::Log::Error("Load error " + std::to_string(roleId));
    return nullptr;
  }
  engine::GameObject* go = engine::Instantiate(*source);
  engine::Log::Info("AddPerson " + uid + " role " + std::to_string(roleId) + " skin " + std::to_string(skinId));
  if (Person* person = go->GetComponent<Person>()) {
    person->SetID(uid, self);
    if (Room* room = Room::Instance()) {
      auto it = room->_personDic.find(uid);
      // Copied by value first, because the assignment below overwrites the very entry the new one
      // is built from. A uid not yet in the room starts from a default entry.
      Room::STUUIPERSONINFO old = it != room->_personDic.end() ? it->second : Room::STUUIPERSONINFO{};
      room->_personDic[uid] = Room::STUUIPERSONINFO(old, go, person);
    }
  }
  return go;
}

// Expects the room and the arena to exist, since the starting points come from the arena. The own
// character is created first, unless spectating, then everyone else's. Only after that is the room
// told that loading is over and are records let through.
void Logic::ReadyTimeStart() {
  Room* room = Room::Instance();
  GroundManager* gm = GetGM();
  if (!room || !gm) {
    engine::Log::Error("ReadyTimeStart without a room or an arena");
    return;
  }
  const UserInfo& user = UserInfo::Instance();
  std::vector<MatchTrace::RosterEntry> roster;
  if (!_spectating) {
    const STUIdMat skin = SkinConfig::Instance().GetSkin(user.PERSON, user.SKIN);
    if (engine::GameObject* go = AddPerson(skin.prefab, _uid, user.PERSON, user.SKIN, true)) {
      if (Person* person = go->GetComponent<Person>()) {
        room->Self(person);
        person->InitLayer(engine::LayerMask::NameToLayer("SELF"));
        engine::Vector3 at = gm->GetPos(GetPos(_uid));
        person->Init(at.x, at.y, at.z, skin);
      }
    }
    RankingList::AddPlayer(_uid, user.PERSON, user.SKIN, user.NAME);
    roster.push_back({_uid, user.PERSON, user.SKIN, GetPos(_uid), user.NAME, "self"});
  }

  // AddPerson writes to _personDic, so the uids are collected first and the map is not walked
  // while it is being changed.
  std::vector<std::string> others;
  for (auto& [uid, info] : room->_personDic)
    if (uid != _uid) others.push_back(uid);
  for (const std::string& uid : others) {
    // A copy, not a reference: AddPerson replaces this map entry, and the role, skin and name are
    // still needed for Init and the roster afterwards.
    const Room::STUUIPERSONINFO info = room->_personDic[uid];
    const STUIdMat theirs = SkinConfig::Instance().GetSkin(info.roleid, info.skinid);
    engine::GameObject* go = AddPerson(theirs.prefab, uid, info.roleid, info.skinid, false);
    Person* person = go ? go->GetComponent<Person>() : nullptr;
    // A character that could not be created is left out of the roster, and the remaining ones are
    // still set up.
    if (!person) continue;
    engine::Vector3 at = gm->GetPos(GetPos(uid));
    person->Init(at.x, at.y, at.z, theirs);
    roster.push_back({uid, info.roleid, info.skinid, GetPos(uid), info.name, room->IsControledAI(uid) ? "ai" : "remote"});
  }
  if (MatchTrace::On()) MatchTrace::Roster(roster);

  room->LoadOver();
  if (room->_roomType == ERoomType::whale) gm->InitTypeSign();
  else room->SetGhost();
  _aiManager = room->GetAIManager();
  // Set after all characters have been placed, because from the next Update on queued records are
  // applied to them. Setting it earlier would let records reach characters that do not exist yet.
  _gameReady = true;
  // On the wall clock's half seconds, so that two clients' snapshots are taken together.
  _nextSnap = engine::Time::time() + (MatchTrace::On() ? MatchTrace::UntilNextSnapshot(kSnapInterval) : 0);
  _nextCounters = engine::Time::time() + kCountersInterval;
}

void Logic::UseSkill1() {
  // A spectator has no character of its own, so the skill buttons do nothing then.
  if (Room* room = Room::Instance(); room && room->Self()) room->Self()->UseItem(1);
}

void Logic::UseSkill2() {
  if (Room* room = Room::Instance(); room && room->Self()) room->Self()->UseItem(2);
}

// ------------------------------------------------------------------------------ forwarding to the managers

void Logic::RemoveTool(int posId) {
  if (ToolManager* tm = GetTM()) tm->RemoveTool(posId);
}

void Logic::ChangeOnGround(Person* person, const std::string& oldName, const std::string& groundName) {
  if (GroundManager* gm = GetGM()) gm->ChangeOnGround(person, oldName, groundName);
}

// Applies a pickup on this client and then relays it to the others. For type 0 itemId names an
// item for the character. For another type it is a coin number, which replaces the one held and is
// not added to it; 0 leaves it unchanged. The relay goes out in each of these cases, even if no
// character has this uid.
void Logic::PickupItem(int type, int itemId, const std::string& uid, int posId) {
  if (type == 0) {
    if (Person* person = Participant(uid)) person->ReceiveItem(itemId);
  } else if (itemId != 0) {
    COIN(itemId);
  }
  ConnectionCenter::Broadcast(uid, STUPICKITEM(type, itemId, uid, posId, static_cast<float>(engine::Time::time())).GetString());
}

void Logic::EatMoney(Person* per, int moneyNum) {
  if (!per) return;
  Room* room = Room::Instance();
  const bool local = room && room->Self() == per;
  // A pickup by a hidden character shows nothing on other clients, as the effect would give away
  // where it is. Its own player still sees it.
  if (per->GetHide() && !local) return;
  const char* path = moneyNum == ToolManager::GOLDNUM     ? "Item_2.0/Effect_2.0/eat_gold"
                     : moneyNum == ToolManager::SILVERNUM ? "Item_2.0/Effect_2.0/eat_silver"
                     : moneyNum == ToolManager::COPPERNUM ? "Item_2.0/Effect_2.0/eat_copper"
                                                          : nullptr;
  // A coin of another value (a dropped single coin) shows no effect; its taker still hears it.
  if (!path) {
    if (local) SoundCom::PlayEffect("PickGold");
    return;
  }
  const engine::Template* effect = IOCom::Instace().LoadResource(path);
  if (!effect) return;
  engine::GameObject* go = engine::Instantiate(*effect, per->transform()->position(), engine::Quaternion::identity());
  go->transform()->SetParent(per->transform());
  // The effect is shown for every visible taker, but only the local player goes on to the sound.
  // That sits on the first child of the effect's first child, so a template with fewer levels
  // stays silent.
  if (!local || go->transform()->childCount() == 0) return;
  engine::Transform* first = go->transform()->GetChild(0);
  if (first->childCount() == 0) return;
  engine::GameObject* fx = first->GetChild(0)->gameObject();
  if (auto* sound = fx->GetComponent<engine::AudioSource>()) sound->SetEnabled(true);
  // Played through its channel: at the effect volume, and not at all while effects are off.
  if (auto* channel = fx->GetComponent<SoundCom>()) channel->Play();
}

void Logic::SetObjInfo(const std::string& uuid, float x, float z, float rx, float ry, float rz, float rw) {
  SkillSystem* skills = SkillSystem::Instance();
  engine::GameObject* obj = skills ? skills->GetItem(uuid) : nullptr;
  if (!obj) return;
  engine::Transform* t = obj->transform();
  // The record carries only x and z, so the object keeps its present height.
  t->SetPosition({x, t->position().y, z});
  // A malformed record reads as the zero quaternion, which is no rotation at all.
  const float norm = std::sqrt(rx * rx + ry * ry + rz * rz + rw * rw);
  // Scaled to length 1, as a rotation must be: (0, 0, 0, 2) becomes (0, 0, 0, 1). With a length
  // near zero the division is skipped and the object keeps its old rotation, though its position
  // has already been updated.
  if (norm > 1e-6f) t->SetRotation({rx / norm, ry / norm, rz / norm, rw / norm});
}

// ------------------------------------------------------------------------------ server pushes

void Logic::OnBroadcastCallBack(const Message& message) {
  Room* room = Room::Instance();
  // Arena events need a character of this client or, for a spectator, a match that is ready.
  // Events that come earlier are dropped and not kept for later.
  if (!room || !(room->Self() || (_spectating && _gameReady))) return;
  if (!Has(message.body, "clientInfo") || !message.body["clientInfo"].is_array()) {
    engine::Log::Warning("onBroadcast without a clientInfo list; ignored");
    return;
  }
  // Each entry is applied on its own, so a malformed one is logged and skipped without holding up
  // those after it.
  for (const JsonValue& entry : message.body["clientInfo"]) {
    if (entry.is_string()) ApplyBroadcast(entry.get<std::string>());
    else engine::Log::Warning("onBroadcast: entry " + entry.dump() + " is not a text; skipped");
  }
}

void Logic::ApplyBroadcast(const std::string& entry) {
  const std::vector<std::string> f = SplitComma(entry);
  // The fields each kind of event reads, the kind included.
  static constexpr size_t kFields[] = {2, 3, 5, 4, 4, 5};
  int kind = -1;
  if (f.size() >= 2) {
    // The whole first field must be a number. For "3x" from_chars has already stored 3, so kind is
    // put back to -1; otherwise the entry would pass as kind 3.
    auto [p, ec] = std::from_chars(f[0].data(), f[0].data() + f[0].size(), kind);
    if (f[0].empty() || ec != std::errc() || p != f[0].data() + f[0].size()) kind = -1;
  }
  // Arena places, speeds, delays and counts are far below this; any whole number made from it fits an int.
  static constexpr float kMaxNumber = 1e5f;
  // Every field after the kind is checked before anything is applied, so an entry is either
  // carried out or skipped as a whole. min keeps the start of the search within the list.
  const bool outOfRange = std::any_of(f.begin() + std::min<size_t>(1, f.size()), f.end(),
                                      [](const std::string& field) { return NumberRange::Outside(field, -kMaxNumber, kMaxNumber); });
  // The order of these tests matters: kFields has entries for kinds 0 to 5 only, so it may be read
  // only after the negative and the too large kinds have been ruled out.
  const char* fault = f.size() < 2 ? "fewer than 2 fields"
                      : kind < 0  ? "no event kind"
                      : kind > 5  ? "an unknown event kind"
                      : f.size() < kFields[kind] ? "missing fields"
                      : outOfRange               ? "a number out of range"
                                                 : nullptr;
  if (fault) {
    engine::Log::Warning("onBroadcast: entry \"" + entry + "\" has " + fault + "; skipped");
    return;
  }
  GroundManager* gm = GetGM();
  switch (kind) {
    case 0: {
      ToolManager* tm = GetTM();
      if (!tm) return;
      std::vector<int> positions;
      // A position that is not a number reads as -1, which names no item point.
      for (size_t i = 2; i < f.size(); ++i)
        if (int pos = EventWhole(f[i]); pos >= 0) positions.push_back(pos);
      tm->Refresh(positions);
      return;
    }
    case 1:
      SpreadGold(f[1], EventNumber(f[2]));
      return;
    case 2:
      if (GetBM()) GetBM()->CreateBom(EventWhole(f[1]), EventNumber(f[2]), EventNumber(f[3]), f[4]);
      return;
    case 3:
      // Kinds 3 and 4 share ChangeGround and differ in the mode passed, 1 or 2. Mode 1 has no
      // second name and takes two numbers; mode 2 takes a second name and one number, the other
      // being 0.
      if (gm) gm->ChangeGround(f[1], "", 1, GroundParams{EventWhole(f[2]), EventNumber(f[3])});
      return;
    case 4:
      if (gm) gm->ChangeGround(f[1], f[2], 2, GroundParams{EventWhole(f[3]), 0});
      return;
    case 5:
      // The whole field list goes along with 5, the index of the first field not read here. Five
      // fields are enough for this kind, so there may be nothing from that index on.
      if (gm) gm->MoveGround(f[1], EventNumber(f[2]), EventWhole(f[3]), EventNumber(f[4]), f, 5);
      return;
  }
}

void Logic::SpreadGold(const std::string& group, float delay) {
  GroundManager* gm = GetGM();
  MyTimeManager* timers = MyTimeManager::Instance();
  if (!gm || !GetTM() || !timers) return;
  engine::Ref<ToolManager> tm = _tm;
  int i = 0;
  for (engine::Transform* marker : gm->GetPosList("G/" + group)) {
    const engine::Vector3 at = marker->position();
    const int coin = MarkerCoin(marker->gameObject()->name);
    // The markers take turns: with a delay of 0.2 their coins are due after 0, 0.2 and 0.4
    // seconds, and so on. Place and coin are captured as values, so the timer does not need the
    // marker any more. If the tool manager is gone by then, no coin is laid.
    int id = timers->CreateTimer(static_cast<float>(i++) * delay, 1, 0, [tm, at, coin](int, const std::any&) {
      if (ToolManager* t = tm.get()) t->SetLogicGold(at, coin, "-1");
    });
    timers->StartTimer(id);
  }
}

void Logic::OnGameEndCallBack(const Message& message) {
  if (_endShown) {
    // A repeated end would show the end screen (and credit its gold) twice.
    engine::Log::Warning("OnGameEndCallBack: the match has already ended; ignored");
    return;
  }
  const bool listed = Has(message.body, "playerList") && message.body["playerList"].is_array();
  // This part runs for the first end push only. If that one had no player list, a second push with
  // a list skips it and goes on to open the end screen with the ranking, while a second one
  // without a list is ignored.
  if (!_gameEnd) {
    engine::Log::Info("OnGameEndCallBack");
    _gameEnd = true;
    // From here on Update throws away incoming records, so the characters are no longer moved by
    // them.
    _gameReady = false;
    if (Room* room = Room::Instance()) room->EndRoom();
  } else if (!listed) {
    engine::Log::Warning("OnGameEndCallBack: another end without a player list; ignored");
    return;
  }
  if (listed) {
    OpenEnd(Ranking(message.body["playerList"]));
    return;
  }
  // The match is over either way; a ranking that follows soon is still shown, otherwise the end
  // screen opens empty and leads back to the lobby.
  engine::Log::Warning("OnGameEndCallBack: no player list; waiting " + std::to_string(kEndWait) + " s for a ranking");
  MyTimeManager* timers = MyTimeManager::Instance();
  if (!timers) {
    OpenEnd({});
    return;
  }
  engine::Ref<Logic> self(this);
  timers->StartTimer(timers->CreateTimer(kEndWait, 1, 0, [self](int, const std::any&) {
    // _endShown is tested again when the time is up, since a ranking may have arrived during the
    // wait and opened the end screen already.
    if (Logic* l = self.get(); l && !l->_endShown) l->OpenEnd({});
  }));
}

void Logic::OpenEnd(std::vector<STUPlayerInfo> list) {
  // Set before anything else, so that both a repeated end push and the waiting timer find the
  // screen taken care of.
  _endShown = true;
  FightUI* hud = FightUI::Instance();
  TalkingDataC* analytics = TalkingDataC::Instance();
  // The list is sorted by gold, so its front is the winner. The time used is thus reported only by
  // the client whose own player won.
  if (!list.empty() && analytics && hud && list.front().uid == _uid)
    analytics->SendEndTimeEvent(static_cast<float>(hud->TIMEUSED()));
  if (MatchTrace::On()) {
    std::vector<std::pair<std::string, int>> ranking;
    for (auto& info : list) ranking.emplace_back(info.uid, info.gold);
    MatchTrace::End(ranking);
    MatchTrace::Counters();
  }
  engine::Ref<Logic> self(this);
  if (hud) {
    hud->ShowEnd(list, [self] {
      if (Logic* l = self.get()) l->EndCallback();
    });
  }
}

void Logic::EndCallback() {
  if (_light) engine::Destroy(_light.get());
  if (ToolManager* tm = GetTM()) engine::Destroy(tm->gameObject());
  // Only the objects are destroyed. The entries stay in the map, which is therefore not changed
  // while it is being walked.
  if (Room* room = Room::Instance())
    for (auto& [uid, info] : room->_personDic)
      if (info.obj) engine::Destroy(info.obj);
  if (FightUI* hud = FightUI::Instance()) hud->Clear();
}

void Logic::OnOtherDeadCallBack(const Message& message) {
  auto state = IntOf(message.body, "state");
  if (!Has(message.body, "uid") || !state) return;
  const std::string uid = TextOf(message.body["uid"]);
  // Pushes about this client's own uid are skipped here and in the two handlers for gold picked up
  // and dropped, so those change the other players only.
  if (uid == _uid) return;
  if (Person* person = Participant(uid)) person->SetDead(*state, engine::Vector3{});
}

void Logic::OnPickUpGoldCallBack(const Message& message) {
  auto gold = IntOf(message.body, "gold");
  // goldUid has to be present although its value is not used; a push without it is ignored.
  if (!Has(message.body, "uid") || !gold || !Has(message.body, "goldUid")) return;
  const std::string uid = TextOf(message.body["uid"]);
  if (uid == _uid) return;
  if (FightUI* hud = FightUI::Instance()) hud->SetPlayerInfo(uid, *gold);
}

void Logic::OnPickDownGoldCallBack(const Message& message) {
  auto gold = IntOf(message.body, "gold");
  if (!Has(message.body, "uid") || !gold) return;
  const std::string uid = TextOf(message.body["uid"]);
  if (uid == _uid) return;
  // The push gives the amount dropped as a positive number, and the HUD gets it as a negative
  // change: 30 goes in as -30. Negated also copes with INT_MIN, whose plain negation would
  // overflow.
  if (FightUI* hud = FightUI::Instance()) hud->SetPlayerInfo(uid, GoldMath::Negated(*gold));
}

void Logic::OnUniteGoldCallBack(const Message& message) {
  if (!Has(message.body, "playerList") || !message.body["playerList"].is_array()) return;
  FightUI* hud = FightUI::Instance();
  if (!hud) return;
  for (const JsonValue& p : message.body["playerList"]) {
    auto gold = IntOf(p, "gold");
    // These are totals and not changes, and unlike the handlers above this one also accepts the
    // own uid. Entries lacking a uid or gold are passed over, and the rest still count.
    if (Has(p, "uid") && gold) hud->SetPlayerInfoTotal(TextOf(p["uid"]), *gold);
  }
}

void Logic::OnPickUpBoxCallBack(const Message& message) {
  const JsonValue& b = message.body;
  // boxCount must be there, but its value is not read.
  if (!Has(b, "uid") || !Has(b, "boxId") || !Has(b, "boxCount")) return;
  Person* person = Participant(TextOf(b["uid"]));
  GroundManager* gm = GetGM();
  if (!person || !gm) return;
  if (TouchFish* sign = gm->GetTouchSign(TextOf(b["boxId"]))) person->TouchFish(sign, 1);
}

void Logic::OnPickDownBoxCallBack(const Message& message) {
  const JsonValue& b = message.body;
  // Only box "9" makes its carrier drop the sign; a push for another box has no effect here.
  if (!Has(b, "uid") || !Has(b, "boxId") || !Has(b, "boxCount") || TextOf(b["boxId"]) != "9") return;
  if (Person* person = Participant(TextOf(b["uid"]))) person->DropSign();
}

void Logic::OnAddItemCallBack(const Message& message) {
  // The server's item goes to this client's own player through PickupItem, so the other clients
  // are told of it as well.
  if (auto itemId = IntOf(message.body, "itemId")) PickupItem(0, *itemId, _uid, 1);
}

void Logic::OnTimeStartCallBack(const Message&) {
  if (Room* room = Room::Instance()) room->GameStart();
}

// ------------------------------------------------------------------------------ back to the lobby

void Logic::OnBackMainUI() {
  ConnectionCenter* center = ConnectionCenter::Instance();
  int next = engine::Random::Range(1, 5);
  // If the draw repeats the present colour, the following one is taken, with 4 wrapping round to
  // 1: 2 becomes 3 and 4 becomes 1. The colour therefore changes on every return to the lobby.
  if (next == ConnectionCenter::_colorType) next = ConnectionCenter::_colorType % 4 + 1;
  ConnectionCenter::_colorType = next;
  if (center) center->ChangeColor();
  if (engine::GameObject* canvas = GetCanvas()) {
    engine::Transform* end = canvas->transform()->Find("End");
    // Only the animations are started here, for the end screen and the loading cover. The scene
    // itself changes in UI_EndLoadingOpen, which Awake registered for the loading event of that
    // name.
    if (auto* animator = end ? end->gameObject()->GetComponent<engine::Animator>() : nullptr) animator->SetInteger("state", 2);
  }
  if (engine::Animator* cover = center ? center->GetLoadAni() : nullptr) cover->SetInteger("state", 3);
}

void Logic::UI_EndLoadingOpen() {
  engine::Log::Info("UI_EndLoadingOpen");
  // The name is set before the load begins, so it is already in place when the "Loading" scene
  // comes up.
  Load::LOADNAME("MainUI");
  engine::SceneManager::LoadSceneAsync("Loading");
}

// ------------------------------------------------------------------------------ match trace

void Logic::CountRemotes() const {
  Room* room = Room::Instance();
  if (!room) return;
  std::vector<engine::Counters::Remote> remotes;
  for (auto& [uid, info] : room->_personDic) {
    const Person* person = info.script.get();
    // Remote means driven by another client: neither this client's own character nor a robot that
    // this client controls. Characters whose script is gone are passed over too.
    if (!person || person == room->Self() || room->IsControledAI(uid)) continue;
    remotes.push_back(person->RecordFigures());
  }
  engine::Counters::Get().SetRemotes(std::move(remotes));
}

void Logic::Snapshot() {
  const double now = engine::Time::time();
  if (_gameReady && now >= _nextCounters) {
    MatchTrace::Counters();
    // Counted on from the time it was due and not from now, so a late frame does not push back all
    // later reports.
    _nextCounters += kCountersInterval;
  }
  if (now < _nextSnap) return;
  Room* room = Room::Instance();
  if (!room) return;
  std::vector<MatchTrace::CharSnap> chars;
  for (auto& [uid, info] : room->_personDic) {
    Person* person = info.script.get();
    if (!person) continue;
    MatchTrace::CharSnap c;
    c.u = uid;
    c.ctl = person == room->Self() ? "self" : room->IsControledAI(uid) ? "ai" : "remote";
    c.p = person->transform()->position();
    c.state = person->_currentContol.state;
    c.anim = person->AnimState();
    c.gold = RankingList::GetHeadInfo(uid).gold;
    c.dead = person->DEAD();
    c.ghost = person->ISGHOST();
    chars.push_back(std::move(c));
  }
  // With no characters to show, _nextSnap stays as it is and the snapshot is tried again in the
  // next frame.
  if (chars.empty()) return;
  _nextSnap = MatchTrace::NextSnapshot(_nextSnap, kSnapInterval);
  // Each tile adds its name, its place and a sign for whether it is active. An active tile "A" at
  // rest at (1.5, 0, -2.25) gives "A:150,0,-225+;", and an inactive one ends in "-;".
  std::string tiles;
  if (GroundManager* gm = GetGM())
    for (auto& [name, tile] : gm->_groundDic)
      if (Ground* g = tile.script.get())
        tiles += name + ':' + TilePlace(*g) + (g->gameObject()->activeInHierarchy() ? "+;" : "-;");
  int items = 0;
  // Only entries whose object still exists are counted, so the figure can be lower than the size
  // of _itemDic.
  if (SkillSystem* skills = SkillSystem::Instance())
    for (auto& [uuid, obj] : skills->_itemDic) items += obj ? 1 : 0;
  MatchTrace::Snap(chars, tiles, items);
}
