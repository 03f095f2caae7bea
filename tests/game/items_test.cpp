// Every item of the item table used by one character next to another on the virtual clock: the
// effect starts on the expected character and ends after its time, and the records the item
// relays, applied to a second, remote copy of the scene, give the same effect there.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "character/MaskPerson.h"
#include "config/ItemConfig.h"
#include "items/BlowPerson.h"
#include "items/HidePerson.h"
#include "items/MoveThrowPerson.h"
#include "items/ReboundPerson.h"
#include "items/ReversePerson.h"
#include "items/SlowPerson.h"
#include "items/StopPerson.h"
#include "items_fixture.h"
#include "session/Records.h"

namespace {

using namespace itemstest;

enum class Who { User, Other };

/// Whether the effect is on `p` right now.
using Probe = std::function<bool(Scene&, Person& p)>;

template <class T>
bool Running(Person& p) {
  for (T* e : p.gameObject()->template GetComponents<T>())
    if (e->_start && !e->gameObject()->isDestroying()) return true;
  return false;
}

/// A live visual effect named `name` somewhere below the character's "TX".
Probe EffectShown(std::string name) {
  return [name](Scene&, Person& p) {
    Transform* tx = p.transform()->Find("TX");
    if (!tx) return false;
    for (Transform* t : tx->gameObject()->GetComponentsInChildren<Transform>(true))
      if (t->gameObject()->name == name && t->parent() != tx && !t->gameObject()->isDestroying()) return true;
    return false;
  };
}

template <class T>
Probe Has() {
  return [](Scene&, Person& p) { return Running<T>(p); };
}

struct Side {
  Who who;
  Probe on;
  float seconds;  ///< how long it lasts; below 0: it lasts beyond the check
};

struct Case {
  int itemId;
  Vector3 otherAt;    ///< the other character's place; the user stands at the origin facing +z
  bool otherIsRobot;  ///< driven by the user's client (items react to it there)
  Side local;
  std::optional<Side> remote;  ///< none: the item relays nothing another client applies
};

std::string Name(const Case& c) { return ItemConfig::Instance().GetItem(c.itemId).path; }

class ItemsTest : public ItemScene {
 protected:
  Person& On(Scene& s, Who who) { return who == Who::User ? *s.user : *s.other; }

  /// The effect comes within a second, then ends after `side.seconds` (give or take two steps),
  /// or is still on a second later when it lasts.
  void ExpectEffect(Scene& s, const Side& side, const std::string& where) {
    Person& p = On(s, side.who);
    ASSERT_GE(RunUntil([&] { return side.on(s, p); }, 1.0f), 0) << where << ": the effect never started";
    if (side.seconds < 0) {
      world->RunFrames(kSteps);
      EXPECT_TRUE(side.on(s, p)) << where << ": the effect did not last";
      return;
    }
    float took = RunUntil([&] { return !side.on(s, p); }, side.seconds + 1);
    ASSERT_GE(took, 0) << where << ": the effect did not end";
    EXPECT_NEAR(took, side.seconds, 2.5f / kSteps) << where;
  }

};

// Before the use, the user may be given something the item acts on.
void Prepare(int itemId, Scene& s) {
  if (itemId == 9) s.tm->SetLogicGold({1.5f, 0, 1.5f}, ToolManager::SILVERNUM, "-1");  // the magnet's heap
  if (itemId == 21) s.user->gameObject()->AddComponent<SlowPerson>()->Init(s.user, -0.5f, 30, nullptr);
}

const std::vector<Case>& Cases() {
  static const Vector3 front{0, 0, 2}, near{0, 0, 1.4f}, behind{0, 0, -1.2f}, aside{3, 0, 0};
  const std::string uuid = std::string(kUser) + "1";
  // The coin item is taken: relayed as used up under the taker, and gone.
  auto taken = [uuid](Scene& s, Person& p) {
    for (auto& [uid, info] : *s.sent)
      if (uid == p._uid && info.rfind("e|" + uuid + "|1||0|", 0) == 0) return s.ss->GetItem(uuid) == nullptr;
    return false;
  };
  auto gone = [uuid](Scene& s, Person&) { return s.ss->GetItem(uuid) == nullptr; };
  auto pulled = [](Scene& s, Person&) { return s.tm->GetGold(ToolManager::GoldKey({1.5f, 0, 1.5f})).empty(); };
  auto dead = [](Scene&, Person& p) { return p._dead; };
  auto iced = [](Scene&, Person&) { return Person::ICESPEED() == 0.8f; };
  auto glued = [](Scene& s, Person& p) {
    Transform* pos = p.transform();
    for (Transform* t : s.ss->gameObject()->GetComponentsInChildren<Transform>())
      if (t->gameObject()->name == "glue_buff" && Vector3::Distance(t->position(), pos->position()) < 0.5f) return true;
    return false;
  };
  auto flattened = [](Scene&, Person& p) { return Running<StopPerson>(p) && p.transform()->localScale().y < 0.5f; };
  auto cleared = [](Scene& s, Person& p) { return !Running<SlowPerson>(p) && EffectShown("cast_item")(s, p); };
  static const std::vector<Case> cases = {
      {1, front, true, {Who::Other, EffectShown("hit_bianbian"), 2}, Side{Who::Other, EffectShown("hit_bianbian"), 2}},
      {2, front, true, {Who::Other, Has<SlowPerson>(), 1}, Side{Who::Other, Has<SlowPerson>(), 1}},
      {3, front, true, {Who::Other, EffectShown("beaten"), 2}, Side{Who::Other, EffectShown("beaten"), 2}},
      // Out until the character's own revival (the robot's driver brings it back).
      {4, front, true, {Who::Other, dead, -1}, Side{Who::Other, dead, -1}},
      {5, behind, true, {Who::Other, Has<StopPerson>(), 1}, Side{Who::Other, Has<StopPerson>(), 1}},
      {6, behind, true, {Who::Other, flattened, 1}, Side{Who::Other, flattened, 1}},
      {7, near, true, {Who::Other, glued, 1}, Side{Who::Other, glued, 1}},
      {8, behind, true, {Who::Other, taken, -1}, Side{Who::Other, gone, -1}},
      {9, aside, true, {Who::User, pulled, -1}, Side{Who::User, pulled, -1}},
      {10, aside, true, {Who::User, Has<BlowPerson>(), 0.5f}, std::nullopt},
      {11, near, true, {Who::Other, Has<BlowPerson>(), 3}, Side{Who::Other, EffectShown("hit_shoutao"), 2}},
      {12, front, true, {Who::Other, Has<SlowPerson>(), 1}, Side{Who::Other, Has<SlowPerson>(), 1}},
      {13, aside, true, {Who::User, Has<SlowPerson>(), 1}, Side{Who::User, Has<SlowPerson>(), 1}},
      {14, aside, true, {Who::Other, Has<SlowPerson>(), 1}, Side{Who::Other, Has<SlowPerson>(), 1}},
      {15, aside, false, {Who::User, EffectShown("cast_item"), 1}, Side{Who::Other, Has<MaskPerson>(), 1}},
      {16, aside, true, {Who::User, Has<HidePerson>(), 1}, Side{Who::User, Has<HidePerson>(), 1}},
      {17, aside, true, {Who::User, iced, -1}, Side{Who::User, iced, -1}},
      {18, aside, false, {Who::User, EffectShown("cast_item"), 1}, Side{Who::Other, Has<ReversePerson>(), 1}},
      {19, aside, true, {Who::User, Has<ReboundPerson>(), 1}, Side{Who::User, Has<ReboundPerson>(), 1}},
      {20, aside, true, {Who::User, Has<MoveThrowPerson>(), 3}, Side{Who::User, Has<MoveThrowPerson>(), 3}},
      {21, aside, true, {Who::User, cleared, 1}, Side{Who::User, cleared, 1}},
  };
  return cases;
}

TEST_F(ItemsTest, EveryItemActsOnTheExpectedCharacterForItsTimeAndItsRecordsDoTheSameOnARemoteCopy) {
  std::vector<int> covered;
  for (const Case& c : Cases()) {
    SCOPED_TRACE("item " + std::to_string(c.itemId) + " " + Name(c));
    ASSERT_TRUE(ItemConfig::Instance().HaveItem(c.itemId));
    covered.push_back(c.itemId);
    sent.clear();
    Person::ICESPEED(0);

    // The user's own client: the user is the local player, the other character a robot it drives
    // (or another player's character).
    Scene local = Build(kUser, c.otherIsRobot ? kOther : "", c.otherAt);
    Prepare(c.itemId, local);
    local.user->_itemId1 = c.itemId;
    local.user->_lockControl = false;
    local.user->UseItem(1);
    ExpectEffect(local, c.local, "local");
    const auto records = sent;

    // Another client: both characters are remote copies (or the other one is its own player).
    Person::ICESPEED(0);
    Scene remote = Build(c.otherIsRobot ? "w0" : kOther, "", c.otherAt);
    Prepare(c.itemId, remote);
    remote.user->DoAction(STUACTION(kUser, 1, c.itemId, 0, 0, 0).GetString());
    world->RunFrames(static_cast<int>(ItemConfig::Instance().GetItem(c.itemId).leadTime * kSteps) + 2);
    // The magnet and the push act at once, the blinding item only on its user's client.
    const bool instant = c.itemId == 9 || c.itemId == 10 || c.itemId == 15;
    if (!instant) {
      ASSERT_NE(remote.ss->GetItem(std::string(kUser) + "1"), nullptr) << "the replayed use spawns the same uuid";
    }
    sent.clear();
    for (auto& [uid, info] : records) remote.logic->MessageProcessing(uid, {info});
    if (c.remote)
      ExpectEffect(remote, *c.remote, "remote");
    else
      EXPECT_TRUE(records.empty());
  }
  std::vector<int> all;
  for (int id = 1; ItemConfig::Instance().HaveItem(id); ++id) all.push_back(id);
  EXPECT_EQ(covered, all) << "every item of the table has a case";
}

}  // namespace
