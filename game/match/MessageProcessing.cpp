// Applying the relayed match records of one sender: each record changes the character, item,
// coin, bomb or thrown object it names. Records come from other clients, so every name in them
// is looked up before use; what cannot be applied is skipped and counted, one log line per queue.
#include <algorithm>
#include <climits>
#include <string>
#include <type_traits>
#include <vector>

#include "character/MaskPerson.h"
#include "character/Person.h"
#include "config/ItemConfig.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "items/FlytoPerson.h"
#include "items/HidePerson.h"
#include "items/MoveThrowPerson.h"
#include "items/ReboundPerson.h"
#include "items/ReversePerson.h"
#include "items/SlowPerson.h"
#include "items/StopPerson.h"
#include "items/Xitieshi.h"
#include "items/Yilaguan.h"
#include "match/BomManager.h"
#include "match/Logic.h"
#include "match/NumberRange.h"
#include "match/SkillSystem.h"
#include "match/ToolManager.h"
#include "match/hud/FightUI.h"
#include "resources/IOCom.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"
#include "session/Records.h"

namespace {

constexpr const char* kEffectRoot = "Item_2.0/Effect_2.0/";
/// Seconds a record's visual effect stays on a character.
constexpr float kEffectSeconds = 2;

/// Largest magnitude of a decimal field other than the clock: 2^24, up to which a float holds
/// every whole number, so the uids some buffs carry in a decimal field come through exactly;
/// arena places, directions, values and durations are far below it, and any whole number made
/// from it fits an int.
constexpr double kMaxDecimal = 16777216;
/// Largest writer's clock, seconds.
constexpr double kMaxClock = 1e9;

/// Why a record was not applied.
enum class Skip { None, Malformed, OutOfRange, UnknownKind, UnknownUid };

// The texts are worded to finish the log line of MessageProcessing, as in "first for a uid not in
// the room: ...". None falls through to the empty string and does not reach the log, since that
// line is written only after a failure.
const char* ToString(Skip s) {
  switch (s) {
    case Skip::Malformed: return "malformed";
    case Skip::OutOfRange: return "with a number out of range";
    case Skip::UnknownKind: return "of an unknown kind";
    case Skip::UnknownUid: return "for a uid not in the room";
    case Skip::None: break;
  }
  return "";
}

/// Calls `f` with std::type_identity of the record kind of `letter`; false for a letter that is no kind.
template <class F>
bool ForKind(char letter, F&& f) {
  // The letter is known only at run time but the record type must be known at compile time, so a
  // generic `f` is instantiated once per kind here. type_identity carries the type without
  // building a record, which lets Apply check the text before any field is parsed.
  switch (letter) {
    case STUACTION::kLetter: f(std::type_identity<STUACTION>{}); return true;
    case STUBOM::kLetter: f(std::type_identity<STUBOM>{}); return true;
    case STUCONTROL::kLetter: f(std::type_identity<STUCONTROL>{}); return true;
    case STUDEAD::kLetter: f(std::type_identity<STUDEAD>{}); return true;
    case STUITEM::kLetter: f(std::type_identity<STUITEM>{}); return true;
    case STUBUFF::kLetter: f(std::type_identity<STUBUFF>{}); return true;
    case STUPICKITEM::kLetter: f(std::type_identity<STUPICKITEM>{}); return true;
    case STUTHROW::kLetter: f(std::type_identity<STUTHROW>{}); return true;
    case STUSTATE::kLetter: f(std::type_identity<STUSTATE>{}); return true;
    case STUTIME::kLetter: f(std::type_identity<STUTIME>{}); return true;
    default: return false;
  }
}

/// Every number field of a record of kind R (split into `parts`) within its range.
template <class R>
bool NumbersInRange(const std::vector<std::string_view>& parts) {
  // The index is raised before each read, so parts[0], the kind letter, is passed over. Nothing
  // checks the index here: the caller must have compared the part count with R::FieldCount()
  // first, as Apply does.
  size_t i = 0;
  auto fits = [&](const auto& f) {
    using M = std::remove_cvref_t<decltype(std::declval<R&>().*(f.member))>;
    const std::string_view part = parts[++i];
    if constexpr (std::is_same_v<M, int>) return !NumberRange::Outside(part, INT_MIN, INT_MAX);
    else if constexpr (std::is_same_v<M, float>) {
      // The field is recognised by its member pointer, so only `time` gets the wider clock limit.
      // A clock of 20000000 passes, while the same number in a coordinate is out of range.
      const double limit = f.member == &R::time ? kMaxClock : kMaxDecimal;
      return !NumberRange::Outside(part, -limit, limit);
    } else return true;
  };
  bool ok = true;
  // `fits` stands left of && so that it runs for every field, even after a failure, and the index
  // stays in step with the fields.
  std::apply([&](const auto&... f) { ((ok = fits(f) && ok), ...); }, R::Fields());  // in field order
  return ok;
}

/// A float of a record as a whole number, kept inside int range.
int Whole(float v) { return static_cast<int>(std::clamp(v, -2e9f, 2e9f)); }

/// Gets the effect component T of `obj`, refreshed, or adds one.
template <class T>
T* RefreshOrAdd(engine::GameObject* obj) {
  // Reusing the component keeps a repeated record from stacking a second effect of the same type
  // on one object. Callers run Init on the result in both cases, so the newest record's values are
  // handed over.
  if (T* existing = obj->GetComponent<T>()) {
    existing->ReFresh();
    return existing;
  }
  return obj->AddComponent<T>();
}

/// The effect "Item_2.0/Effect_2.0/<name>" on `person` for two seconds; null when it does not load.
engine::GameObject* ShowEffect(Person* person, const std::string& name) {
  SkillSystem* skills = SkillSystem::Instance();
  // The name comes from a record, and an empty one means no effect, so the loader is not asked for
  // the bare folder.
  const engine::Template* effect = name.empty() ? nullptr : IOCom::Instace().LoadResource(kEffectRoot + name);
  if (!skills || !effect) return nullptr;
  engine::GameObject* go = skills->CreateEffect(person, effect);
  if (go) engine::Destroy(go, kEffectSeconds);
  return go;
}

// Checks and applies single records for one call of MessageProcessing. It holds references to the
// logic, the room and the sender's uid, so it must not outlive that call; callbacks that run later
// capture copies or look things up again.
class Applier {
 public:
  Applier(Logic& logic, Room& room, const std::string& sender) : _logic(logic), _room(room), _sender(sender) {}

  // The text passes three gates before anything changes: a known letter, the right number of
  // parts, and numbers in range. Only then does the switch build the typed record or hand the text
  // on. A Skip other than None makes the caller count the record.
  Skip Apply(const std::string& text) {
    if (text.empty()) return Skip::UnknownKind;
    const char letter = text[0];
    const std::vector<std::string_view> parts = RecordText::Split(text);
    Skip fault = Skip::None;
    const bool known = ForKind(letter, [&](auto kind) {
      using R = typename decltype(kind)::type;
      if (static_cast<int>(parts.size()) != R::FieldCount()) fault = Skip::Malformed;
      else if (!NumbersInRange<R>(parts)) fault = Skip::OutOfRange;
    });
    if (!known) return Skip::UnknownKind;
    if (fault != Skip::None) return fault;
    // These letters must match the kLetter constants used by ForKind. A kind added there but not
    // here would pass the checks and still end as UnknownKind.
    switch (letter) {
      case 'a': return OnSender([&](Person& p) { p.DoAction(text); });
      case 'b':
        // Without a bomb manager there is nothing to remove, and the record still counts as
        // applied.
        if (BomManager* bombs = BomManager::Instance()) bombs->Remove(STUBOM(text).bomName);
        return Skip::None;
      case 'c': return OnSender([&](Person& p) { p.SetOtherControl(text); });
      case 'd': {
        const STUDEAD r(text);
        return OnSender([&](Person& p) { p.SetDead(r.state, {r.rx, 0, r.rz}); });
      }
      case 'e': return Item(STUITEM(text));
      case 'f': return OnSender([&](Person& p) { return Buff(p, STUBUFF(text)); });
      case 'i': {
        const STUPICKITEM r(text);
        // The item leaves the arena before the taker is looked up, so it disappears here even when
        // the taker is not in the room. That case is not counted as skipped.
        if (ToolManager* tm = _logic.GetTM()) tm->RemoveItem(r.posId);
        Person* taker = _room.GetPerson(r.uid);
        if (taker && taker->_hudItems && r.type == 0) {
          if (!ItemConfig::Instance().HaveItem(r.itemId + 1)) return Skip::Malformed;
          taker->ReceiveItem(r.itemId);
        }
        return Skip::None;
      }
      case 'm': {
        const STUTHROW r(text);
        if (ToolManager* tm = _logic.GetTM()) tm->SetLogicGold({r.x, 0, r.z}, r.gold, r.uid);
        return Skip::None;
      }
      case 's': {
        const STUSTATE r(text);
        _logic.SetObjInfo(r.uuid, r.x, r.z, r.rx, r.ry, r.rz, r.rw);
        return Skip::None;
      }
      // The character itself is not used, but going through OnSender makes sure the sender is a
      // participant. The character affected is the one named by the record's own uid, which Time
      // looks up.
      case 't': return OnSender([&](Person&) { return Time(STUTIME(text)); });
      default: return Skip::UnknownKind;
    }
  }

 private:
  /// Runs `apply` on the sender's character; the sender must be a participant.
  template <class F>
  Skip OnSender(F&& apply) {
    Person* person = _room.GetPerson(_sender);
    if (!person) return Skip::UnknownUid;
    // Callbacks that return a Skip, such as those for Buff and Time, decide the result themselves.
    // The ones that return nothing count as applied once the sender is found.
    if constexpr (std::is_same_v<decltype(apply(*person)), Skip>) return apply(*person);
    else apply(*person);
    return Skip::None;
  }

  // Type 2 turns a placed object, type 1 pays out and removes a tool at once, and any other type
  // is handled as a magnet pull, where the money follows when the coin arrives.
  Skip Item(const STUITEM& r) {
    ToolManager* tm = _logic.GetTM();
    if (r.type == 2) {
      SkillSystem* skills = SkillSystem::Instance();
      engine::GameObject* obj = skills ? skills->GetItem(r.uuid) : nullptr;
      if (!obj) {
        engine::Log::Error("have no this obj");
        return Skip::None;
      }
      // The object registered under a uuid is the holder made by SkillSystem::Spawn; the item with
      // its script hangs below it, hence the search in the children.
      if (Yilaguan* can = obj->GetComponentInChildren<Yilaguan>()) can->ChangeDirect();
      return Skip::None;
    }
    if (r.type == 1) {
      // The tool is removed even if the taker is unknown, in which case nobody is paid.
      if (Person* taker = _room.GetPerson(r.param1)) _logic.EatMoney(taker, r.param2);
      if (tm) tm->RemoveTool(r.uuid);
      return Skip::None;
    }
    // A coin pulled by a magnet from gold position `uuid` to the character `param1`.
    Person* taker = _room.GetPerson(r.param1);
    // Unlike type 1, an unknown taker stops the record before the coin is touched.
    if (!taker) return Skip::UnknownUid;
    int key = 0;
    // Parsing and formatting again must give back the same text, so "12" passes but "012" and
    // "12x" do not. GetGold takes the number and RemoveTool the text, and this keeps both on the
    // same position.
    if (r.uuid.empty() || RecordText::FormatInt(key = RecordText::ParseInt(r.uuid)) != r.uuid) return Skip::Malformed;
    if (!tm) return Skip::None;
    const std::vector<engine::GameObject*> coins = tm->GetGold(key);
    // Only the arrival of the flying copy pays the taker. With no coin at the position, or no
    // template to show, no money is credited, yet RemoveTool below still runs.
    if (!coins.empty()) {
      // param2 serves as both the amount and the choice of look: any value other than GOLDNUM or
      // SILVERNUM is shown as copper, but is credited unchanged.
      const engine::TemplateRef& shown = r.param2 == ToolManager::GOLDNUM     ? tm->GetGoldPrefab()
                                         : r.param2 == ToolManager::SILVERNUM ? tm->GetSliverPrefab()
                                                                              : tm->GetCopperPrefab();
      if (const engine::Template* source = shown.get()) {
        engine::GameObject* flying = engine::Instantiate(*source, coins.front()->transform()->position(), {});
        // The callback runs after the record is gone, so it takes copies. It looks up the room and
        // the taker by uid again on arrival, because either may have left while the coin was in
        // flight.
        const std::string uid = r.param1;
        const int value = r.param2;
        engine::Ref<Logic> logic(&_logic);
        flying->AddComponent<FlytoPerson>()->Init(taker->gameObject(), Xitieshi::COINFLYSPEED, [logic, uid, value] {
          Room* room = Room::Instance();
          Person* arrived = room ? room->GetPerson(uid) : nullptr;
          if (Logic* l = logic.get(); l && arrived) l->EatMoney(arrived, value);
        });
      }
    }
    tm->RemoveTool(r.uuid);
    return Skip::None;
  }

  // Most buffs act on the sender's character, but the mask and the reversal act on the one
  // returned by Room::Self(), whoever sent them; without such a character those two do nothing.
  Skip Buff(Person& sender, const STUBUFF& r) {
    engine::GameObject* obj = sender.gameObject();
    Person* self = _room.Self();
    switch (static_cast<STUBUFFENUM>(r.bufftype)) {
      case STUBUFFENUM::BlowPerson:
        ShowEffect(&sender, r.param6);
        return Skip::None;
      case STUBUFFENUM::HidePerson:
        RefreshOrAdd<HidePerson>(obj)->Init(r.param1, r.param2, nullptr);
        return Skip::None;
      case STUBUFFENUM::MaskPerson:
        if (self) RefreshOrAdd<MaskPerson>(self->gameObject())->Init(r.param1, nullptr);
        return Skip::None;
      case STUBUFFENUM::MoveThrowPerson:
        RefreshOrAdd<MoveThrowPerson>(obj)->Init(Whole(r.param1), r.param2, nullptr);
        return Skip::None;
      case STUBUFFENUM::ReboundPerson:
        RefreshOrAdd<ReboundPerson>(obj)->Init(r.param1, nullptr);
        return Skip::None;
      case STUBUFFENUM::ReversePerson:
        if (self) RefreshOrAdd<ReversePerson>(self->gameObject())->Init(self, r.param1, nullptr);
        return Skip::None;
      case STUBUFFENUM::SlowPerson:
        // A second slow-down only renews the one in force; its own values are not taken.
        if (SlowPerson* slow = obj->GetComponent<SlowPerson>()) slow->ReFresh();
        else obj->AddComponent<SlowPerson>()->Init(&sender, r.param1, r.param2, nullptr);
        ShowEffect(&sender, r.param6);
        return Skip::None;
      case STUBUFFENUM::StopPerson:
        RefreshOrAdd<StopPerson>(obj)->Init(obj, r.param1, r.param2, nullptr);
        return Skip::None;
      case STUBUFFENUM::Hit: return Hit(sender, r);
      case STUBUFFENUM::GrassHide:
        // Only a whole part of 1 counts as being in the grass; any other value reports leaving it.
        sender.InGrass(Whole(r.param1) == 1, r.param5);
        return Skip::None;
    }
    return Skip::None;  // a buff type this client does not know: nothing
  }

  // The sender is the one being hit, and param5 names the hitter. An unknown hitter rejects the
  // record before any effect or damage.
  Skip Hit(Person& sender, const STUBUFF& r) {
    Person* hitter = _room.GetPerson(r.param5);
    if (!hitter) return Skip::UnknownUid;
    if (engine::GameObject* effect = ShowEffect(&sender, r.param6)) {
      // The effect is created on the sender and moved to the hitter's node of the same name. If
      // the hitter lacks that node, it stays where ShowEffect put it.
      if (engine::Transform* at = hitter->transform()->Find("TX/" + r.param6)) {
        effect->transform()->SetParent(at);
        // The position is relative to the parent, so it is zeroed only after the move.
        effect->transform()->SetLocalPosition({});
      }
    }
    SkillSystem* skills = SkillSystem::Instance();
    if (skills && !r.param7.empty()) {
      if (engine::GameObject* thrown = skills->GetItem(r.param7)) {
        // The uuid is forgotten before the object is destroyed, so later records no longer find
        // it. If it is already gone, the hit below still applies.
        skills->RemoveItem(r.param7);
        engine::Destroy(thrown);
      }
    }
    sender.BeHite(hitter->gameObject(), Whole(r.param2), {r.param3, 0, r.param4});
    return Skip::None;
  }

  Skip Time(const STUTIME& r) {
    if (_room.ROOMEND()) return Skip::None;
    FightUI* hud = FightUI::Instance();
    Person* target = _room.GetPerson(r.uid);
    // Only events 1 to 4 need a target, so a missing one is a fault for them alone; other event
    // numbers are ignored.
    if (!target) return r.eventId >= 1 && r.eventId <= 4 ? Skip::UnknownUid : Skip::None;
    // The consequences of events 1 and 4 run in the callback given to ShowTimeRound, so without a
    // HUD they do not happen.
    if (!hud) return Skip::None;
    const std::string uid = r.uid;
    switch (r.eventId) {
      case 1:
        hud->ShowTimeRound(target->gameObject(), 0.45f, uid, [uid](const std::string&) {
          Room* room = Room::Instance();
          Person* p = room ? room->GetPerson(uid) : nullptr;
          if (!p) return;
          p->_canPickupGold = false;
          ConnectionCenter* center = ConnectionCenter::Instance();
          // The pickup ban above applies to every target, but the exchange to a ghost is requested
          // only for AI characters. SetGhost waits for the exchange callback, which looks the
          // character up once more.
          if (!p->AI() || !center) return;
          center->ExChangeGhost(uid, [uid] {
            Room* r = Room::Instance();
            if (Person* ghost = r ? r->GetPerson(uid) : nullptr) ghost->SetGhost(true);
          });
        });
        return Skip::None;
      case 2: hud->ShowTimeRound(target->gameObject(), 0.45f, uid, nullptr); return Skip::None;
      case 3: hud->StopTimeRound(target->gameObject()); return Skip::None;
      case 4: {
        // Copied out because the record no longer exists when the callback drops the character at
        // this place.
        const float x = r.x, z = r.z;
        hud->ShowTimeRound(target->gameObject(), 1, uid, [uid, x, z](const std::string&) {
          Room* room = Room::Instance();
          if (Person* p = room ? room->GetPerson(uid) : nullptr) p->BeDropFish(x, 0, z);
        });
        return Skip::None;
      }
      default: return Skip::None;
    }
  }

  Logic& _logic;
  Room& _room;
  const std::string& _sender;
};

}  // namespace

// Records are applied in list order, and one that fails does not stop those after it. Without a
// room the whole list is dropped with no log line.
void Logic::MessageProcessing(const std::string& uid, const std::vector<std::string>& list) {
  Room* room = Room::Instance();
  if (!room) return;
  Applier applier(*this, *room, uid);
  int skipped = 0;
  Skip first = Skip::None;
  std::string firstText;
  for (const std::string& record : list) {
    Skip s = applier.Apply(record);
    if (s == Skip::None) continue;
    // Only the first failure is kept as a sample, cut to 80 characters so that a long record
    // cannot flood the log.
    if (skipped++ == 0) {
      first = s;
      firstText = record.substr(0, 80);
    }
  }
  if (skipped > 0)
    engine::Log::Warning("MessageProcessing: skipped " + std::to_string(skipped) + " record(s) from " + uid + ", first " +
                         ToString(first) + ": " + firstText);
}
