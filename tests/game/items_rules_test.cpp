// Rules of items a player feels, each as a table of cases: when an item appears and what it
// hangs under, the poop's three heaps, the snowball's short immunity of its thrower, and what
// invincibility takes away.
#include <gtest/gtest.h>

#include "config/ItemConfig.h"
#include "engine/Physics.h"
#include "items/ReversePerson.h"
#include "items/SlowPerson.h"
#include "items/StopPerson.h"
#include "items_fixture.h"
#include "match/hud/FightUI.h"
#include "session/Records.h"

namespace {

using namespace itemstest;

// Lets the user use an item from its slot in a fresh scene, steps the virtual clock past the
// item's lead time and checks the spawned item, the relayed records or the state of the
// characters. A test calls Build, then Use, then finds the item in SkillSystem under Uuid(). That
// name belongs to the first use in a scene, so the tests use one item per Build. Where a touch
// matters, the character is first set aside for a frame or more, so that it enters anew.
class ItemRulesTest : public ItemScene {
 protected:
  static std::string Uuid() { return std::string(kUser) + "1"; }
  /// The user uses `itemId` from its first slot.
  static void Use(Scene& s, int itemId) {
    // UseItem takes the slot number, not the item id, so the item is put into slot 1 first. The
    // control lock is lifted so that the use does not depend on how the scene starts.
    s.user->_itemId1 = itemId;
    s.user->_lockControl = false;
    s.user->UseItem(1);
  }
  // Picks records by their first letter and keeps the order in which they were relayed, which the
  // test of the three heaps relies on.
  std::vector<std::string> Sent(const std::string& uid, char kind) const {
    std::vector<std::string> out;
    for (auto& [u, info] : sent)
      if (u == uid && !info.empty() && info[0] == kind) out.push_back(info);
    return out;
  }
};

TEST_F(ItemRulesTest, AnItemAppearsAfterItsLeadTimeUnlessItsUserIsOutMeanwhileAndGlovesAndGunsRideWithTheUser) {
  struct Case {
    int itemId;
    bool userOut;  // taken out during the lead time
    bool rides;    // hangs under the user rather than lying in the arena
  };
  for (Case c : {Case{1, false, false}, Case{1, true, false}, Case{5, false, false}, Case{11, false, true},
                 Case{12, false, true}, Case{12, true, true}}) {
    SCOPED_TRACE("item " + std::to_string(c.itemId) + (c.userOut ? ", user out" : ""));
    Scene s = Build(kUser, kOther, {6, 0, 6});
    // Adding 0.5 rounds to the nearest step; a product just under a whole number would otherwise
    // lose one.
    const int lead = static_cast<int>(ItemConfig::Instance().GetItem(c.itemId).leadTime * kSteps + 0.5f);
    Use(s, c.itemId);
    world->RunFrames(lead - 2);
    EXPECT_EQ(s.ss->GetItem(Uuid()), nullptr) << "not before its lead time";
    // Falls two steps before the item is due, so the use has already begun when its user goes out.
    if (c.userOut) s.user->SetDead(0, {});
    world->RunFrames(3);
    GameObject* holder = s.ss->GetItem(Uuid());
    if (c.userOut) {
      EXPECT_EQ(holder, nullptr) << "the use is lost";
      continue;
    }
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->transform()->parent(), c.rides ? s.user->transform() : s.ss->transform());
    const Vector3 before = holder->transform()->position();
    // No frame runs between the two readings, so the item's own flight cannot blur the result: it
    // moves by 1 if it hangs under the user and by 0 if not.
    s.user->transform()->Translate({1, 0, 0});
    EXPECT_NEAR(holder->transform()->position().x - before.x, c.rides ? 1 : 0, 1e-4);
  }
}

TEST_F(ItemRulesTest, APoopHitDropsThreeCopperHeapsBehindLeftAndRightOfTheVictim) {
  Scene s = Build(kUser, kOther, {0, 0, 2});
  Use(s, 1);
  ASSERT_GE(RunUntil([&] { return Sent(kOther, 'm').size() >= 3; }, 3), 0) << "the poop hit";
  std::vector<Vector3> heaps;
  for (const std::string& text : Sent(kOther, 'm')) {
    STUTHROW heap(text);
    EXPECT_EQ(heap.gold, ToolManager::COPPERNUM);
    EXPECT_EQ(heap.uid, kOther);
    heaps.push_back({heap.x, 0, heap.z});
  }
  ASSERT_EQ(heaps.size(), 3u);
  EXPECT_EQ(s.other->_lifeNum, 9) << "a hit takes one life point";
  // In this order: behind the victim, on its left, on its right (one unit each).
  Transform* victim = s.other->transform();
  const Vector3 forward = victim->forward(), right = victim->right();
  // The midpoint of the left and right heaps stands for the victim's place. For a victim facing +z
  // the heaps lie at (0, -1), (-1, 0) and (1, 0) from it in x and z, so heap 0 is one unit back
  // and heap 2 is two units right of heap 1.
  const Vector3 centre = (heaps[1] + heaps[2]) * 0.5f;
  EXPECT_LT(Vector3::Distance(heaps[0] - centre, Vector3{-forward.x, 0, -forward.z}), 0.02f);
  EXPECT_LT(Vector3::Distance(heaps[2] - heaps[1], Vector3{right.x, 0, right.z} * 2), 0.02f);
}

TEST_F(ItemRulesTest, ASnowballSparesItsThrowerForHalfASecondOnly) {
  struct Case {
    int steps;  // physics steps of flight before the thrower walks into it
    bool slowed;
  };
  // Half a second is 25 steps. The contact comes a step or two after the given count, so 22 still
  // falls inside the immunity and 28 after it.
  for (Case c : {Case{10, false}, Case{22, false}, Case{28, true}, Case{40, true}}) {
    SCOPED_TRACE(c.steps);
    Scene s = Build(kUser, "", {9, 0, 9});
    Use(s, 2);
    ASSERT_GE(RunUntil([&] { return s.ss->GetItem(Uuid()) != nullptr; }, 1), 0);
    world->RunFrames(c.steps - 1);
    GameObject* ball = s.ss->GetItem(Uuid());
    ASSERT_NE(ball, nullptr);
    // Away from the ball for one step, so that the contact below is a new one.
    s.user->transform()->SetPosition({-5, 0, -5});
    world->RunFrames(1);
    s.user->transform()->SetPosition(ball->transform()->position() + Vector3{0, 0, 0.3f});
    world->RunFrames(2);
    EXPECT_EQ(s.user->GetComponent<SlowPerson>() != nullptr, c.slowed);
  }
}

TEST_F(ItemRulesTest, InvincibilityEndsReversedControlsWithTheirSignAndEveryHold) {
  struct Case {
    const char* name;
    std::function<void(Person*)> harm;
    std::function<bool(Person*)> harmed;
  };
  // The reversed case asks for both the flag and the component to be gone, the slowed case for the
  // speed change itself to be back at 0.
  const std::vector<Case> cases = {
      {"reversed", [](Person* p) { p->gameObject()->AddComponent<ReversePerson>()->Init(p, 10, nullptr); },
       [](Person* p) { return p->REVERSE() || p->GetComponent<ReversePerson>(); }},
      {"trapped", [](Person* p) { StopPerson::Hold(p->gameObject(), 10, 0, nullptr); },
       [](Person* p) { return p->GetComponent<StopPerson>() != nullptr; }},
      {"slowed", [](Person* p) { p->gameObject()->AddComponent<SlowPerson>()->Init(p, -0.5f, 10, nullptr); },
       [](Person* p) { return p->OUTSPEED() != 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s = Build(kUser, "", {9, 0, 9});
    // Created after Build, which would otherwise take it away with the old world.
    GameObject* hud = Instantiate(*Resources::LoadTemplate("DynamicLoad/UI_2.0/FightUI"));
    ASSERT_NE(FightUI::Instance(), nullptr);
    c.harm(s.user);
    world->RunFrames(2);
    ASSERT_TRUE(c.harmed(s.user));
    GameObject* sign = FightUI::Instance()->_panelMovebcak.get();
    ASSERT_NE(sign, nullptr);
    const bool reversed = std::string(c.name) == "reversed";
    EXPECT_EQ(sign->activeSelf(), reversed) << "the reversed-controls sign";
    Use(s, 21);
    world->RunFrames(3);
    // The harms were set to last 10 s and only a few frames have passed, so they cannot have run
    // out by themselves.
    EXPECT_FALSE(c.harmed(s.user)) << "cleared";
    world->RunFor(2);
    EXPECT_FALSE(sign->activeSelf()) << "no sign once cleared";
    Destroy(hud);
  }
}

TEST_F(ItemRulesTest, AGoldCoinOnceTouchedIsLeftToRobotsAndAGhostOnlyTouchesIt) {
  Scene s = Build(kUser, kOther, {6, 0, 6});  // the other character is a robot this client drives
  Use(s, 8);
  ASSERT_GE(RunUntil([&] { return s.ss->GetItem(Uuid()) != nullptr; }, 1), 0);
  world->RunFrames(1);
  // The coin lies behind its user; every touch comes from away.
  const Vector3 coin = s.ss->GetItem(Uuid())->transform()->position() + Vector3{0, 0, -1.2f};
  struct Touch {
    Person* who;
    bool ghost;
    bool takes;
  };
  // The rows share one scene and their order counts: the ghost's touch comes first and leaves the
  // coin, the same user is then refused as a living character, and the robot still gets it.
  for (Touch t : {Touch{s.user, true, false}, Touch{s.user, false, false}, Touch{s.other, false, true}}) {
    SCOPED_TRACE(t.who->_uid + (t.ghost ? " as the ghost" : ""));
    t.who->_isGhost = t.ghost;
    t.who->transform()->SetPosition({-6, 0, -6});
    world->RunFrames(2);
    t.who->transform()->SetPosition(coin);
    world->RunFrames(2);
    EXPECT_EQ(s.ss->GetItem(Uuid()) == nullptr, t.takes);
    t.who->_isGhost = false;
  }
}

TEST_F(ItemRulesTest, AMagnetPullsTheGoldWithinFourUnitsOfItsUser) {
  struct Heap {
    float x;
    bool pulled;
  };
  Scene s = Build(kUser, "", {9, 0, 9});
  // The places have different whole parts, so the heaps get separate keys, such as 20000 for 2.5
  // and -30000 for -3.4, and are judged one by one.
  const Heap heaps[] = {{2.5f, true}, {-3.4f, true}, {5.5f, false}, {-6, false}};
  for (const Heap& h : heaps) s.tm->SetLogicGold({h.x, 0, 0}, ToolManager::SILVERNUM, "-1");
  world->RunFrames(1);
  Use(s, 9);
  // The cast cuts off a fraction of a step; the three extra frames cover that and give the pull
  // time to act.
  world->RunFrames(static_cast<int>(ItemConfig::Instance().GetItem(9).leadTime * kSteps) + 3);
  for (const Heap& h : heaps)
    EXPECT_EQ(s.tm->GetGold(ToolManager::GoldKey({h.x, 0, 0})).empty(), h.pulled) << h.x;
}

}  // namespace
