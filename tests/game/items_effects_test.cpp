// The timed effect components on a character: what each changes, that it is undone once when its
// time is up or when it is cleared early (a revival, the invincibility item), and that the end
// callback always runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fx/AfterImage.h"
#include "items/BlowPerson.h"
#include "engine/Physics.h"
#include "items/Effect.h"
#include "items/HidePerson.h"
#include "items/MoveThrowPerson.h"
#include "items/ReboundPerson.h"
#include "items/ReversePerson.h"
#include "items/SlowPerson.h"
#include "items/StopPerson.h"
#include "items_fixture.h"
#include "match/MyTimeManager.h"

namespace {

using namespace itemstest;

// One row per effect. The components take different Init arguments, so each row hides its own
// start and its own check behind the same two functions, and one loop can run them all.
struct EffectCase {
  const char* name;
  /// Puts the effect on `p` for `seconds` with `done` as its end callback.
  std::function<void(Person& p, float seconds, std::function<void()> done)> start;
  /// Whether the change is on `p` now.
  std::function<bool(Person& p)> on;
};

// The table is built on the first call and shared after that. Rows whose check reads a component's
// _start look for the component first, because it may be gone once the effect has ended.
const std::vector<EffectCase>& Effects() {
  static const std::vector<EffectCase> cases = {
      {"SlowPerson",
       [](Person& p, float t, std::function<void()> done) { p.gameObject()->AddComponent<SlowPerson>()->Init(&p, -0.5f, t, done); },
       [](Person& p) { return p.OUTSPEED() == -0.5f; }},
      {"StopPerson flattened",
       [](Person& p, float t, std::function<void()> done) { StopPerson::Hold(p.gameObject(), t, 1, done); },
       [](Person& p) { return p.transform()->localScale().y == 0.2f; }},
      {"HidePerson",
       [](Person& p, float t, std::function<void()> done) { p.gameObject()->AddComponent<HidePerson>()->Init(1, t, done); },
       [](Person& p) { return p.GetHide(); }},
      {"ReversePerson",
       [](Person& p, float t, std::function<void()> done) { p.gameObject()->AddComponent<ReversePerson>()->Init(&p, t, done); },
       [](Person& p) { return p._reverse; }},
      {"ReboundPerson",
       [](Person& p, float t, std::function<void()> done) { p.gameObject()->AddComponent<ReboundPerson>()->Init(t, done); },
       [](Person& p) { return p.GetComponent<ReboundPerson>() && p.GetComponent<ReboundPerson>()->_start; }},
      {"BlowPerson",
       [](Person& p, float t, std::function<void()> done) {
         p.gameObject()->AddComponent<BlowPerson>()->Init({1, 0, 0}, t, 1, done);  // t units at 1 per second
       },
       [](Person& p) { return p.GetComponent<BlowPerson>() && p.GetComponent<BlowPerson>()->_start; }},
  };
  return cases;
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class ItemEffectsTest : public ItemScene {};

// Runs every row twice, once to its natural end and once cut short by ClearBuff, and expects the
// same final state and a single callback from both.
TEST_F(ItemEffectsTest, EachEffectIsUndoneOnceWhenItsTimeIsUpOrWhenItIsClearedEarly) {
  for (const EffectCase& c : Effects()) {
    SCOPED_TRACE(c.name);
    for (bool early : {false, true}) {
      Scene s = Build(kUser, "", {5, 0, 5});
      Person& p = *s.user;
      int ends = 0;
      // The callback holds a reference to a local of this pass, so it must not run after the pass
      // is over.
      c.start(p, 1, [&] { ++ends; });
      EXPECT_TRUE(c.on(p));
      // kSteps frames make up one second, the length of the effect, and two more give the end room
      // to happen. The early pass stops at 10 frames, while the effect is still on.
      world->RunFrames(early ? 10 : kSteps + 2);
      if (early) {
        EXPECT_TRUE(c.on(p));
        p.ClearBuff();
        world->RunFrames(1);
      }
      EXPECT_FALSE(c.on(p)) << (early ? "cleared" : "timed out");
      EXPECT_EQ(ends, 1);
      // Another full second takes the early pass beyond the time at which the effect would have
      // ended by itself, so a timer left running would show up as a second call.
      world->RunFrames(kSteps);
      EXPECT_EQ(ends, 1) << "the callback runs once";
      // Speed and height are checked for every row, not just the ones that change them: 0 and 1
      // are the values of an untouched character.
      EXPECT_EQ(p.OUTSPEED(), 0);
      EXPECT_EQ(p.transform()->localScale().y, 1);
    }
  }
}

TEST_F(ItemEffectsTest, SpeedChangesAddUpAndARepeatedOneOnlyRestartsItsTime) {
  Scene s = Build(kUser, "", {5, 0, 5});
  Person& p = *s.user;
  SlowPerson::RefreshOrAdd(&p, 0.5f, 2, nullptr);  // a speed-up
  SlowPerson::RefreshOrAdd(&p, -0.5f, 1, nullptr);  // a slow-down
  // Different amounts stack: 0.5 + (-0.5) = 0. Each keeps its own time, so after one second only
  // the 0.5 remains.
  EXPECT_FLOAT_EQ(p.OUTSPEED(), 0);
  world->RunFrames(kSteps + 2);
  EXPECT_FLOAT_EQ(p.OUTSPEED(), 0.5f) << "the slow-down ended first";
  SlowPerson::RefreshOrAdd(&p, 0.5f, 2, nullptr);  // a second speed-up restarts the first
  // Refreshing with an amount already running must not stack, which would give 1.0 here.
  EXPECT_FLOAT_EQ(p.OUTSPEED(), 0.5f);
  // About 2.5 s have now passed since the first speed-up, which would have ended at 2 s, but only
  // 1.5 s since the refresh. The next second passes the refreshed end.
  world->RunFrames(kSteps * 3 / 2);
  EXPECT_FLOAT_EQ(p.OUTSPEED(), 0.5f) << "restarted: 2 s from the refresh";
  world->RunFrames(kSteps);
  EXPECT_FLOAT_EQ(p.OUTSPEED(), 0);
}

TEST_F(ItemEffectsTest, SteppingIntoASecondTrapEndsTheFirstHoldAndRestartsTheTime) {
  Scene s = Build(kUser, "", {5, 0, 5});
  int first = 0, second = 0;
  StopPerson::Hold(s.user->gameObject(), 1, 0, [&] { ++first; });
  world->RunFrames(kSteps / 2);
  StopPerson::Hold(s.user->gameObject(), 1, 0, [&] { ++second; });
  // Checked before any frame runs, so the first callback has to come from within the second Hold
  // call.
  EXPECT_EQ(first, 1) << "the earlier hold's end runs at once";
  // Now 1.25 s after the first hold but only 0.75 s after the second, so a hold still on the old
  // time would already have ended. Half a second more brings the second to 1.25 s.
  world->RunFrames(kSteps * 3 / 4);
  EXPECT_EQ(second, 0) << "the hold lasts its full time from the second trap";
  world->RunFrames(kSteps / 2);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(s.user->GetComponent<StopPerson>(), nullptr);
}

TEST_F(ItemEffectsTest, GoldScatterDropsAHeapForEachUnitCoveredOnlyOnTheControllingClient) {
  Scene s = Build(kUser, "", {5, 0, 5});
  for (Person* p : {s.user, s.other}) {
    p->gameObject()->AddComponent<MoveThrowPerson>()->Init(1, 3, nullptr);
  }
  world->RunFrames(1);
  // Five half-unit steps bring the user to x = 2.5. Two heaps are expected, so the half unit left
  // over drops nothing. The other character moves as well, but must add no message.
  for (int i = 1; i <= 5; ++i) {
    s.user->transform()->SetPosition({0.5f * i, 0, 0});
    s.other->transform()->SetPosition({5 + 0.5f * i, 0, 5});
    world->RunFrames(1);
  }
  int throws = 0;
  for (auto& [uid, info] : sent) {
    EXPECT_EQ(uid, kUser);
    // rfind with position 0 matches only at the start of the string, so this adds 1 for each
    // message with that prefix.
    throws += info.rfind("m|u1|1|", 0) == 0;
  }
  EXPECT_EQ(throws, 2) << "two whole units covered";
}

}  // namespace

namespace {

using namespace itemstest;

class ItemHazardsTest : public ItemScene {};

// Fills in the Effect's fields by hand, as if it had already taken hold, then destroys it, so only
// the undoing is tested. Each row checks just what its own effectType must put back.
TEST_F(ItemHazardsTest, AnEffectOfTheTableUndoesItsKindWhenItGoesAndClosesItsTimers) {
  struct Row {
    int effectType;
    std::function<bool(Person&, GameObject* spawned)> undone;
  };
  const std::vector<Row> rows = {
      {1, [](Person& p, GameObject*) { return p._currentSpeed == 7; }},
      {2, [](Person&, GameObject* spawned) { return spawned == nullptr; }},
      {3, [](Person& p, GameObject*) { return p.gameObject()->layer == LayerMask::NameToLayer("AI"); }},
      {4, [](Person& p, GameObject*) { return p.gameObject()->layer == LayerMask::NameToLayer("AI"); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.effectType);
    Scene s = Build(kUser, "", {5, 0, 5});
    Person& p = *s.user;
    p.InitLayer(LayerMask::NameToLayer("AI"));
    p._currentSpeed = 7;
    GameObject* spawned = GameObject::Create("spawned");
    // The Ref reads as null once the object is destroyed, where the raw pointer would dangle.
    Ref<GameObject> spawnedRef = spawned;
    int fired = 0;
    // Set to half a second while the run below lasts a full one, so a timer left open would raise
    // fired.
    int timer = MyTimeManager::Instance()->CreateTimer(0.5f, 1, 0, [&](int, const std::any&) { ++fired; });
    MyTimeManager::Instance()->StartTimer(timer);
    p.PushMoveEffectTimerId(timer);
    auto* e = p.gameObject()->AddComponent<Effect>();
    e->_person = &p;
    e->_oldSpeed = 7;
    e->_sec.effectType = r.effectType;
    e->_newObj = spawned;
    e->_closeTimeIDList = {timer};
    // Speed and layer are moved away from their starting values, 7 and "AI", so that a missing
    // restore can be seen.
    p._currentSpeed = 3;
    p.gameObject()->layer = LayerMask::NameToLayer("NULL");
    Destroy(e);
    world->RunFrames(kSteps);
    EXPECT_TRUE(r.undone(p, spawnedRef.get()));
    EXPECT_EQ(fired, 0) << "its timers are closed";
    EXPECT_TRUE(p._moveTimeList.empty());
  }
}

TEST_F(ItemHazardsTest, AFuelBarrelBurstsAfterFourDistinctItemsAndTakesTheGroundAroundItAway) {
  Build(kUser, "", {9, 0, 9});
  const Template* t = Resources::LoadTemplate("DynamicLoad/Item_2.0/GaSoLine");
  ASSERT_NE(t, nullptr);
  Ref<GameObject> barrel = Instantiate(*t, {0, 0, 0}, Quaternion::identity());
  auto ground = [](const char* name, Vector3 at) {
    GameObject* g = GameObject::Create(name);
    g->layer = LayerMask::NameToLayer("GROUND");
    g->transform()->SetPosition(at);
    g->AddComponent<BoxCollider>();
    return Ref<GameObject>(g);
  };
  Ref<GameObject> nearTile = ground("near", {2, -0.5f, 0}), farTile = ground("far", {8, -0.5f, 0});
  // Holds a kinematic trigger at the barrel for two frames so the contact is noticed, then removes
  // it and runs one more frame, so that the next item arrives as a new contact.
  auto thrown = [&](const std::string& name, const char* layer) {
    GameObject* go = GameObject::Create(name);
    go->layer = LayerMask::NameToLayer(layer);
    go->transform()->SetPosition({0, 0.6f, 0});
    auto* c = go->AddComponent<SphereCollider>();
    c->isTrigger = true;
    go->AddComponent<Rigidbody>()->isKinematic = true;
    world->RunFrames(2);
    Destroy(go);
    world->RunFrames(1);
  };
  auto look = [&](int i) { return barrel->transform()->GetChild(i)->gameObject()->activeSelf(); };
  thrown("a", "ITEM");
  // The count goes a = 1, a again = 1, b = 1, c = 2 (damaged look), d = 3, e = 4 (burst look).
  thrown("a", "ITEM");  // the same name counts once
  thrown("b", "SCENEOBJ");  // not an item
  EXPECT_TRUE(look(0));
  thrown("c", "ITEM");
  EXPECT_FALSE(look(0));
  EXPECT_TRUE(look(1)) << "damaged after two";
  thrown("d", "ITEM");
  EXPECT_TRUE(look(1));
  thrown("e", "ITEM");
  EXPECT_TRUE(look(2)) << "burst after four";
  EXPECT_TRUE(nearTile);
  world->RunFrames(kSteps + 1);
  EXPECT_FALSE(nearTile) << "the ground within 3 units goes 1 s later";
  EXPECT_TRUE(farTile);
  EXPECT_TRUE(barrel);
  world->RunFrames(kSteps);
  EXPECT_FALSE(barrel) << "the barrel goes 2 s after bursting";
}

}  // namespace

TEST_F(ItemEffectsTest, SpeedUpLeavesAnAfterImageTrailWhileItLasts) {
  Scene s = Build(kUser, "", {3, 0, 0});
  s.ss->UseSkill(s.user, 13, "speed1");  // Jiasu, one second
  // RunUntil gives a negative number when the condition is not met in time. The assert stops the
  // test there, so the pointer fetched next is not null.
  ASSERT_GE(RunUntil([&] { return s.user->GetComponent<AfterImage>() != nullptr; }, 1), 0) << "no trail";
  AfterImage* trail = s.user->GetComponent<AfterImage>();
  world->RunFor(0.5);
  EXPECT_FALSE(trail->_meshGoList.empty()) << "copies are left behind";
  // The copies are kept as Refs because the trail's own list goes with the trail and must not be
  // read afterwards.
  std::vector<engine::Ref<GameObject>> copies;
  for (auto& group : trail->_meshGoList) copies.insert(copies.end(), group.begin(), group.end());
  // Over with the speed: the trail and every copy are gone.
  EXPECT_GE(RunUntil([&] { return s.user->GetComponent<AfterImage>() == nullptr; }, 2), 0);
  world->RunFrames(1);
  for (auto& copy : copies) EXPECT_FALSE(copy) << "a copy outlived the trail";
  EXPECT_FLOAT_EQ(s.user->OUTSPEED(), 0);
}

TEST_F(ItemEffectsTest, AStatusItemsEmblemStaysOverItsUserWhileTheUserMoves) {
  Scene s = Build(kUser, "", {3, 0, 0});
  s.ss->UseSkill(s.user, 13, "speed1");  // Jiasu, one second
  Transform* look = nullptr;
  // The condition runs from the first frame, before the emblem may exist, so each level of the
  // hierarchy is checked before going deeper. It also leaves the found transform in look for the
  // checks below.
  ASSERT_GE(RunUntil([&] {
              Transform* holder = s.ss->transform()->childCount() ? s.ss->transform()->GetChild(0) : nullptr;
              Transform* item = holder && holder->childCount() ? holder->GetChild(0) : nullptr;
              look = item ? item->Find("Look") : nullptr;
              return look != nullptr;
            }, 1), 0) << "no emblem";
  s.user->transform()->SetPosition({7, 0, -4});
  world->RunFrames(2);
  const Vector3 over = look->position() - s.user->transform()->position();
  EXPECT_NEAR(over.x, 0, 1e-3f);
  EXPECT_NEAR(over.z, 0, 1e-3f);
  EXPECT_GT(over.y, 1) << "the emblem is over the head";
}
