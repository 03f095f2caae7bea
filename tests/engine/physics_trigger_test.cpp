// Trigger enter and exit: which pairs report, who hears it, and how pairs end.
#include <gtest/gtest.h>

#include <functional>

#include "engine/World.h"
#include "physics_fixture.h"

using namespace engine;
using tbtest::TriggerLog;

namespace {

using Calls = std::vector<std::string>;

// How one object of a pair is built. A body of None means no Rigidbody is added, which is what the
// case names call static.
struct Side {
  const char* layer;
  bool trigger;
  enum Body { None, Kinematic, Dynamic } body;
};

// One row of the table: the mover is carried into the volume and out again, and reports says
// whether both sides should hear an enter and an exit.
struct PairCase {
  const char* what;
  Side mover, volume;
  bool reports;
};

// A pair reports when at least one side is a trigger, at least one side has a body, and the matrix
// lets the two layers meet. Each silent row breaks exactly one of these: two rows lack a body, one
// lacks a trigger, two have layers kept apart. A new silent row should do the same, or it won't
// show which rule held it back.
const PairCase kPairCases[] = {
    {"kinematic solid into a static trigger", {"SELF", false, Side::Kinematic}, {"GOLD", true, Side::None}, true},
    {"dynamic trigger into a static solid", {"AI", true, Side::Dynamic}, {"ITEM", false, Side::None}, true},
    {"two kinematic triggers", {"SELF", true, Side::Kinematic}, {"ITEM", true, Side::Kinematic}, true},
    {"static trigger moved by code into a static solid", {"SELF", true, Side::None}, {"GOLD", false, Side::None}, false},
    {"two static triggers", {"SELF", true, Side::None}, {"GOLD", true, Side::None}, false},
    {"two solids with bodies", {"SELF", false, Side::Kinematic}, {"GOLD", false, Side::Kinematic}, false},
    {"layers the matrix keeps apart (NULL, GOLD)", {"NULL", false, Side::Kinematic}, {"GOLD", true, Side::None}, false},
    {"layers the matrix keeps apart (GOLD, GOLD)", {"GOLD", true, Side::Kinematic}, {"GOLD", true, Side::None}, false},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// PairCase; a failure then prints the case's text instead of its raw bytes.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.what; }

class TriggerPairs : public tbtest::PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

// The name matters: it is what the other side's log records after "enter" or "exit", so the
// expected strings in the test depend on it.
GameObject* Build(const char* name, Vector3 pos, const Side& side) {
  GameObject* go = GameObject::Create(name);
  go->layer = LayerMask::NameToLayer(side.layer);
  go->transform()->SetPosition(pos);
  auto* box = go->AddComponent<BoxCollider>();
  box->isTrigger = side.trigger;
  if (side.body != Side::None) {
    auto* rb = go->AddComponent<Rigidbody>();
    rb->isKinematic = side.body == Side::Kinematic;
    // Without this a dynamic body would also fall during the steps, and the test wants SetPosition
    // alone to decide where the object is.
    rb->useGravity = false;
  }
  go->AddComponent<TriggerLog>();
  return go;
}

}  // namespace

// Both objects get a step while apart, so the pair can only begin with the move to x = 0.5.
TEST_P(TriggerPairs, ReportEnterAndExitToBothSidesOnlyWhenTheRulesAllow) {
  const PairCase& c = GetParam();
  GameObject* volume = Build("Volume", {0, 0, 0}, c.volume);
  GameObject* mover = Build("Mover", {5, 0, 0}, c.mover);
  Steps();
  mover->transform()->SetPosition({0.5f, 0, 0});
  Steps(3);
  // A copy taken before the mover leaves. After three steps inside it must hold a single enter;
  // the complete lists are compared once the exit has had its chance.
  Calls inside = mover->GetComponent<TriggerLog>()->calls;
  mover->transform()->SetPosition({5, 0, 0});
  Steps(2);
  Calls expectMover = c.reports ? Calls{"enter Volume", "exit Volume"} : Calls{};
  Calls expectVolume = c.reports ? Calls{"enter Mover", "exit Mover"} : Calls{};
  EXPECT_EQ(inside.size(), c.reports ? 1u : 0u) << "one enter while inside, no repeats";
  EXPECT_EQ(mover->GetComponent<TriggerLog>()->calls, expectMover);
  EXPECT_EQ(volume->GetComponent<TriggerLog>()->calls, expectVolume);
}

// googletest accepts only letters, digits and underscores in a parameter's name, and the names
// must be unique, so all else is dropped: "two static triggers" becomes "twostatictriggers". The
// two matrix rows stay distinct only through the layer names in their text.
INSTANTIATE_TEST_SUITE_P(Physics, TriggerPairs, ::testing::ValuesIn(kPairCases),
                         [](const auto& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
                           return n;
                         });

class TriggerTest : public tbtest::PhysicsTest {
 protected:
  // A kinematic sphere on SELF sitting inside a static gold trigger.
  void SetUp() override {
    PhysicsTest::SetUp();
    gold = Make("Gold", {0, 0, 0}, "GOLD");
    AddBox(gold, {2, 2, 2}, true);
    goldLog = gold->AddComponent<TriggerLog>();
    player = Make("Player", {0, 0, 0}, "SELF");
    AddSphere(player, 0.5f);
    AddBody(player, true);
    playerLog = player->AddComponent<TriggerLog>();
    Steps();
    // A fatal failure here keeps the test body from running. The entry stays in the log, so tests
    // that don't clear it expect lists starting with "enter Gold".
    ASSERT_EQ(playerLog->calls, Calls{"enter Gold"});
  }
  GameObject* gold = nullptr;
  GameObject* player = nullptr;
  TriggerLog* goldLog = nullptr;
  TriggerLog* playerLog = nullptr;
};

// Each row starts with a live pair, left by SetUp or by the previous row's restore, so the order
// of end, check, restore and check must hold.
TEST_F(TriggerTest, EndingAPairByDisableDeactivateOrDestroyCallsNoExit) {
  struct Ending {
    const char* what;
    void (*end)(GameObject* player);
    void (*restore)(GameObject* player);
  };
  const Ending endings[] = {
      {"collider disabled", [](GameObject* p) { p->GetComponent<Collider>()->SetEnabled(false); },
       [](GameObject* p) { p->GetComponent<Collider>()->SetEnabled(true); }},
      {"body disabled", [](GameObject* p) { p->GetComponent<Rigidbody>()->SetEnabled(false); },
       [](GameObject* p) { p->GetComponent<Rigidbody>()->SetEnabled(true); }},
      {"object deactivated", [](GameObject* p) { p->SetActive(false); }, [](GameObject* p) { p->SetActive(true); }},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.what);
    playerLog->calls.clear();
    goldLog->calls.clear();
    e.end(player);
    Steps(2);
    EXPECT_EQ(playerLog->calls, Calls{});
    EXPECT_EQ(goldLog->calls, Calls{});
    e.restore(player);
    Steps(2);
    // The fresh enter also shows that the old pair was really dropped: one that had merely gone
    // quiet would have nothing new to report.
    EXPECT_EQ(playerLog->calls, Calls{"enter Gold"}) << "a new pair begins";
    EXPECT_EQ(goldLog->calls, Calls{"enter Player"});
  }
  // The logs aren't cleared after the last restore, so gold still holds that one "enter Player",
  // and an exit would show up as a second entry.
  Destroy(player);
  Steps(3);
  EXPECT_EQ(goldLog->calls, Calls{"enter Player"}) << "no exit for a destroyed object";
}

TEST_F(TriggerTest, DestroyingEitherSideInsideACallbackEndsItsPairsAtOnce) {
  // Two players enter the heap in the same step; the heap's first component destroys one side
  // at once. Nothing may be called on or with a destroyed side afterwards.
  struct Eater : Component {
    bool eatSelf = false;
    int enters = 0;
    void OnTriggerEnter(Collider& other) override {
      ++enters;
      World::Current().DestroyNow(eatSelf ? gameObject() : other.gameObject());
    }
  };
  // The fixture's pair sits at the same spot as the heap, and its player on SELF would enter the
  // heap too and upset the count, so both go before the rounds begin.
  Destroy(player);
  Destroy(gold);
  Steps();
  for (bool eatSelf : {true, false}) {
    SCOPED_TRACE(eatSelf ? "the heap destroys itself" : "the heap destroys the player");
    GameObject* heap = Make("Heap", {0, 0, 0}, "GOLD");
    // Added before the heap's log, so that it hears the call first and the log stands for the
    // later components.
    auto* eater = heap->AddComponent<Eater>();
    eater->eatSelf = eatSelf;
    AddBox(heap, {2, 2, 2}, true);
    auto* heapLog = heap->AddComponent<TriggerLog>();
    // The raw pointer dangles once the heap has destroyed itself; the Ref turns false instead, and
    // so do the players' Refs below.
    Ref<Eater> eaterRef(eater);
    std::vector<Ref<TriggerLog>> logs;
    for (const char* name : {"A", "B"}) {
      GameObject* p = Make(name, {0, 0, 0}, "SELF");
      AddSphere(p, 0.5f);
      AddBody(p, true);
      logs.emplace_back(p->AddComponent<TriggerLog>());
    }
    Steps(2);
    // When the heap eats itself on the first enter, the second pair found in that step must be
    // dropped. The players' logs stay empty only if the heap's side is called before the player's.
    if (eatSelf) {
      EXPECT_FALSE(eaterRef) << "the heap is gone";
      EXPECT_TRUE(logs[0]->calls.empty() && logs[1]->calls.empty()) << "the players never heard of it";
      for (auto& l : logs) Destroy(l->gameObject());
    } else {
      // Two enters show that destroying the first player does not cost the heap its call for the
      // second.
      EXPECT_EQ(eater->enters, 2);
      EXPECT_FALSE(logs[0] || logs[1]) << "both players eaten";
      EXPECT_EQ(heapLog->calls, Calls{}) << "later components do not hear of a destroyed player";
      Destroy(heap);
    }
    Steps();
  }
}

TEST_F(TriggerTest, EveryComponentOfBothObjectsAndOfTheBodyObjectHearsTheCall) {
  // A body with its trigger on a child: the child and the body's object both hear it.
  GameObject* rider = Make("Rider", {5, 0, 0}, "AI");
  AddBody(rider, true);
  auto* riderLog = rider->AddComponent<TriggerLog>();
  GameObject* feet = GameObject::Create("Feet", rider->transform());
  feet->layer = rider->layer;
  AddSphere(feet, 0.4f, true);
  auto* feetLog1 = feet->AddComponent<TriggerLog>();
  auto* feetLog2 = feet->AddComponent<TriggerLog>();
  GameObject* wall = Make("Wall", {0, 0, 3}, "SCENEOBJ");
  AddBox(wall, {1, 1, 1});
  auto* wallLog = wall->AddComponent<TriggerLog>();
  Steps();
  rider->transform()->SetPosition({0, 0, 3});
  Steps();
  EXPECT_EQ(feetLog1->calls, Calls{"enter Wall"});
  EXPECT_EQ(feetLog2->calls, Calls{"enter Wall"});
  EXPECT_EQ(riderLog->calls, Calls{"enter Wall"});
  EXPECT_EQ(wallLog->calls, Calls{"enter Feet"}) << "the other collider's object is named, not its body's";
  EXPECT_EQ(feet->GetComponent<Collider>()->attachedRigidbody(), rider->GetComponent<Rigidbody>());
}

TEST_F(TriggerTest, ChangesByCodeStartAndEndPairs) {
  // A layer change to one the matrix ignores ends the pair with an exit; a trigger that
  // grows (as the carried fish's sphere does) starts one.
  player->layer = LayerMask::NameToLayer("NULL");
  Steps();
  EXPECT_EQ(playerLog->calls, (Calls{"enter Gold", "exit Gold"}));
  player->layer = LayerMask::NameToLayer("SELF");
  // Moved away before the next step runs, so the restored layer has no overlap to report and the
  // count stays at 2.
  player->transform()->SetPosition({3, 0, 0});
  Steps();
  EXPECT_EQ(playerLog->calls.size(), 2u) << "out of reach";
  auto* sphere = player->GetComponent<SphereCollider>();
  // Both changes are needed. With the object at x = 3, the radius alone reaches down to x = 1.8,
  // short of the gold's face at x = 1. With the centre shifted to x = 1.5 the sphere spans 0.3 to
  // 2.7 and overlaps.
  sphere->radius = 1.2f;
  sphere->center = {-1.5f, 0, 0};
  Steps();
  EXPECT_EQ(playerLog->calls, (Calls{"enter Gold", "exit Gold", "enter Gold"}));
}

TEST_F(TriggerTest, PairsFollowTheShapesNotTheirBoundingBoxes) {
  // The heap turned 45 degrees is a diamond; beside its corner the boxes around both shapes
  // still overlap while the shapes do not.
  gold->transform()->SetEulerAngles({0, 45, 0});
  player->GetComponent<SphereCollider>()->radius = 0.2f;
  // At (1.1, 1.1) the centre lies about 1.56 from the middle along the diagonal, while the turned
  // box's face is at 1, leaving a gap of 0.56 against a radius of 0.2. The box around the diamond
  // reaches 1.41 on each axis, so the bounding boxes do overlap. At (0.5, 0.5) the distance is
  // 0.71, which is inside. The repeated first point checks that staying there adds no call.
  const Vector3 path[] = {{1.1f, 0, 1.1f}, {1.1f, 0, 1.1f}, {0.5f, 0, 0.5f}, {1.1f, 0, 1.1f}};
  for (Vector3 p : path) {
    player->transform()->SetPosition(p);
    Steps();
  }
  EXPECT_EQ(playerLog->calls, (Calls{"enter Gold", "exit Gold", "enter Gold", "exit Gold"}));
  // The direct query must agree with the trigger pairs at the same point and radius.
  EXPECT_EQ(Physics::OverlapSphere({1.1f, 0, 1.1f}, 0.2f, LayerMask::GetMask({"GOLD"})).size(), 0u);
}

// The step syncs only colliders that something queued: moves of any transform above them (at
// any depth, before and after their subtree moved to another parent) and plain fields
// (layer, isTrigger) that code sets without telling.
class StepSyncTest : public tbtest::PhysicsTest {};

TEST_F(StepSyncTest, TriggersFollowMovesOfTheirAncestorsAndPlainFieldChangesBetweenSteps) {
  GameObject* player = Make("Player", {0, 0, 0}, "SELF");
  AddSphere(player, 0.5f);
  AddBody(player, true);
  auto* log = player->AddComponent<TriggerLog>();
  GameObject* a = Make("A", {20, 0, 0});
  GameObject* b = Make("B", {-20, 0, 0});
  GameObject* mid = GameObject::Create("Mid", a->transform());
  GameObject* gold = GameObject::Create("Gold", mid->transform());
  gold->layer = LayerMask::NameToLayer("GOLD");
  AddSphere(gold, 0.5f, true);
  // Settles the new colliders with the gold at x = 20, so that the first row's enter comes from
  // the move alone.
  Steps();

  struct Move {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> calls;
  };
  // The rows build on each other and can't be reordered. The gold's x goes 20, 0, 5, stays 5 when
  // reparented, and returns to 0 when B moves from -20 to -25. A goes to -5 because a gold still
  // tied to it by its offset of 5 would land on the player and report a false enter. The last
  // three rows leave the gold in place and change only fields.
  const Move moves[] = {
      {"the grandparent moves over the player", [&] { a->transform()->SetPosition({0, 0, 0}); }, {"enter Gold"}},
      {"the parent moves away", [&] { mid->transform()->SetLocalPosition({5, 0, 0}); }, {"exit Gold"}},
      {"the subtree goes to another root, keeping its place", [&] { mid->transform()->SetParent(b->transform()); }, {}},
      {"the old grandparent moves: nothing below it any more", [&] { a->transform()->SetPosition({-5, 0, 0}); }, {}},
      {"the new root moves it back over the player", [&] { b->transform()->SetPosition({-25, 0, 0}); }, {"enter Gold"}},
      {"a layer the matrix keeps apart, set as a plain field", [&] { gold->layer = LayerMask::NameToLayer("NULL"); }, {"exit Gold"}},
      {"the layer back", [&] { gold->layer = LayerMask::NameToLayer("GOLD"); }, {"enter Gold"}},
      {"no longer a trigger, set as a plain field", [&] { gold->GetComponent<SphereCollider>()->isTrigger = false; }, {"exit Gold"}},
  };
  for (const Move& m : moves) {
    // Cleared for each row, so an empty expected list means that this change caused no call at
    // all.
    log->calls.clear();
    m.act();
    Steps();
    EXPECT_EQ(log->calls, m.calls) << m.what;
  }
}
