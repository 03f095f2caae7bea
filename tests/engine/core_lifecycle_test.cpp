// Call order, Start timing, deferred destroy, weak handles and find by path.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/Routine.h"
#include "engine/World.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Records component callbacks in one shared list and compares that list with the expected order of
// waking, starting, stepping, updating and destruction. Recorder appends an entry for each
// callback, Spawner adds a Recorder in the middle of a frame, and the fixture empties the list
// before each test. Other tests cover what outlives an object: weak handles, delayed destruction,
// lookups by path and routines. Waiter writes its times to a list owned by the test rather than to
// the shared one.
std::vector<std::string> gCalls;

class Recorder : public Component {
 public:
  // AddComponent runs Awake and OnEnable before the caller can assign an id, so those two entries
  // carry this default even when a new id follows directly.
  std::string id = "r";
  void Awake() override { gCalls.push_back(id + ":Awake"); }
  void OnEnable() override { gCalls.push_back(id + ":OnEnable"); }
  void Start() override { gCalls.push_back(id + ":Start"); }
  void FixedUpdate() override { gCalls.push_back(id + ":FixedUpdate"); }
  void Update() override { gCalls.push_back(id + ":Update"); }
  void LateUpdate() override { gCalls.push_back(id + ":LateUpdate"); }
  void OnDisable() override { gCalls.push_back(id + ":OnDisable"); }
  void OnDestroy() override { gCalls.push_back(id + ":OnDestroy"); }
};

// Adds a Recorder to its own object during its first Update.
class Spawner : public Component {
 public:
  bool spawned = false;
  void Update() override {
    // Without this flag every Update would add another Recorder.
    if (spawned) return;
    spawned = true;
    gCalls.push_back("spawn");
    gameObject()->AddComponent<Recorder>()->id = "late";
  }
};

class LifecycleTest : public tbtest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The list is global and still holds what an earlier test recorded, so it must be emptied
    // before a test compares it.
    gCalls.clear();
  }
};

}  // namespace

TEST_F(LifecycleTest, ComponentCallsFollowTheDocumentedOrder) {
  GameObject* go = GameObject::Create("A");
  go->AddComponent<Recorder>();
  EXPECT_EQ(gCalls, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));

  gCalls.clear();
  world->Frame();  // 1/60 s: no fixed step yet
  EXPECT_EQ(gCalls, (std::vector<std::string>{"r:Start", "r:Update", "r:LateUpdate"}));

  gCalls.clear();
  // Two frames make 2/60 = 0.033 s, enough for one 0.02 s step but not for two.
  world->Frame();  // the accumulator now holds a step
  EXPECT_EQ(gCalls, (std::vector<std::string>{"r:FixedUpdate", "r:Update", "r:LateUpdate"}));

  gCalls.clear();
  go->SetActive(false);
  world->Frame();
  go->SetActive(true);
  // The frame spent inactive adds no entries, and waking up again brings OnEnable without a second
  // Awake.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"r:OnDisable", "r:OnEnable"}));

  gCalls.clear();
  Destroy(go);
  EXPECT_TRUE(gCalls.empty()) << "destroy waits for the end of the frame";
  world->Frame();
  // The comparison covers the last two entries, since the object may still get its ordinary calls
  // in the frame that removes it.
  EXPECT_EQ(gCalls.back(), "r:OnDestroy");
  EXPECT_EQ(gCalls[gCalls.size() - 2], "r:OnDisable");
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsBeforeItsFirstCallNextFrame) {
  GameObject* go = GameObject::Create("A");
  go->AddComponent<Spawner>();
  world->Frame();
  // Awake and OnEnable run inside AddComponent, before the id is set.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"spawn", "r:Awake", "r:OnEnable"}))
      << "no Update in the frame it was created";
  gCalls.clear();
  world->Frame();
  // Calling front() on an empty vector is undefined, so the test stops here if nothing was
  // recorded.
  ASSERT_FALSE(gCalls.empty());
  EXPECT_EQ(gCalls.front(), "late:Start") << "Start precedes the first FixedUpdate";
  EXPECT_EQ(gCalls[1], "late:FixedUpdate");
}

TEST_F(LifecycleTest, InactiveObjectsWakeOnlyWhenActivated) {
  GameObject* parent = GameObject::Create("P");
  // The parent is switched off before the child exists, so the child is inactive through its
  // parent although its own flag was never touched.
  parent->SetActive(false);
  GameObject* child = GameObject::Create("C", parent->transform());
  child->AddComponent<Recorder>();
  world->RunFrames(3);
  EXPECT_TRUE(gCalls.empty());
  parent->SetActive(true);
  world->Frame();
  ASSERT_GE(gCalls.size(), 3u);
  EXPECT_EQ(gCalls[0], "r:Awake");
  EXPECT_EQ(gCalls[1], "r:OnEnable");
  EXPECT_EQ(gCalls[2], "r:Start");
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrameCallsButStillAwakes) {
  GameObject* go = GameObject::Create("A");
  auto* r = go->AddComponent<Recorder>();
  r->SetEnabled(false);
  // AddComponent has already run Awake and OnEnable, and SetEnabled(false) adds OnDisable;
  // clearing drops them all. Start has not run yet, which is why it appears once the component is
  // enabled again.
  gCalls.clear();
  world->RunFrames(3);
  EXPECT_TRUE(gCalls.empty());
  r->SetEnabled(true);
  world->Frame();
  EXPECT_EQ(gCalls[0], "r:OnEnable");
  EXPECT_EQ(gCalls[1], "r:Start");
}

TEST_F(LifecycleTest, HandlesReadNullAfterDeferredDestroyWithChildren) {
  GameObject* parent = GameObject::Create("P");
  GameObject* child = GameObject::Create("C", parent->transform());
  Ref<GameObject> p(parent), c(child);
  Ref<Transform> ct(child->transform());
  Destroy(parent);
  EXPECT_TRUE(p) << "alive until the end of the frame";
  EXPECT_TRUE(p->isDestroying());
  world->Frame();
  EXPECT_FALSE(p);
  EXPECT_FALSE(c) << "children go with their parent";
  EXPECT_FALSE(ct);
  EXPECT_EQ(GameObject::Find("P"), nullptr);

  // A new object may reuse the slot, but old handles stay null.
  GameObject* fresh = GameObject::Create("N");
  // A handle holds a generation beside its index, so an object that takes over the index does not
  // bring the old handle back to life.
  EXPECT_FALSE(p);
  EXPECT_TRUE(Ref<GameObject>(fresh));
}

TEST_F(LifecycleTest, DestroyWithDelayWaitsForTheGameClock) {
  Ref<GameObject> go(GameObject::Create("A"));
  Destroy(go, 0.5f);
  // The game clock stands at about 0.45 s here, short of the 0.5 s delay; the next run takes it to
  // about 0.55 s.
  world->RunFor(0.45);
  EXPECT_TRUE(go);
  world->RunFor(0.1);
  EXPECT_FALSE(go);
}

TEST_F(LifecycleTest, ADeadRefNamesItsTypeAndHandle) {
  GameObject* go = GameObject::Create("Gone");
  Ref<GameObject> ref(go);
  // The handle is copied while the object lives, because the raw pointer must not be used after
  // the frame that destroys it.
  const Handle h = go->handle();
  Destroy(go);
  world->Frame();
  ASSERT_FALSE(ref);
  EXPECT_EQ(DeadRefText(typeid(GameObject), h), "Ref<engine::GameObject> dereferenced, but object " +
                                                      std::to_string(h.index) + ":" + std::to_string(h.generation) +
                                                      " is gone");
  EXPECT_EQ(DeadRefText(typeid(Transform), Handle{}), "Ref<engine::Transform> dereferenced, but it is null");
#ifndef NDEBUG
  // The message is expected in builds without NDEBUG. EXPECT_DEATH runs the statement in a child
  // process, so the test itself goes on.
  EXPECT_DEATH((void)ref->name, "Ref<engine::GameObject> dereferenced, but object");
#endif
}

TEST_F(LifecycleTest, DestroyingAComponentKeepsTheObject) {
  GameObject* go = GameObject::Create("A");
  Ref<Recorder> r(go->AddComponent<Recorder>());
  Destroy(r.get());
  world->Frame();
  EXPECT_FALSE(r);
  // The pointer is still valid, since destroying a component leaves its object alone.
  EXPECT_TRUE(Ref<GameObject>(go));
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
}

TEST_F(LifecycleTest, FindWalksActiveObjectsByPathAndTransformFindSeesInactiveOnes) {
  GameObject* canvas = GameObject::Create("Canvas");
  GameObject* warn = GameObject::Create("Warn", canvas->transform());
  GameObject* di = GameObject::Create("Di", warn->transform());
  GameObject* text = GameObject::Create("Text", di->transform());
  text->tag = "Player";

  EXPECT_EQ(GameObject::Find("Canvas/Warn/Di/Text"), text);
  EXPECT_EQ(GameObject::Find("Text"), text) << "a bare name is searched everywhere";
  EXPECT_EQ(GameObject::Find("Canvas/Nope"), nullptr);
  EXPECT_EQ(GameObject::FindWithTag("Player"), text);

  // Switching off one link of the path hides it and everything below it from GameObject::Find and
  // FindWithTag, though Text's own flag stays on.
  warn->SetActive(false);
  EXPECT_EQ(GameObject::Find("Canvas/Warn/Di/Text"), nullptr);
  EXPECT_EQ(GameObject::Find("Canvas/Warn"), nullptr);
  EXPECT_EQ(GameObject::FindWithTag("Player"), nullptr);
  ASSERT_NE(canvas->transform()->Find("Warn/Di/Text"), nullptr);
  EXPECT_EQ(canvas->transform()->Find("Warn/Di/Text")->gameObject(), text);
}

TEST_F(LifecycleTest, ReparentingKeepsTheWorldPose) {
  GameObject* a = GameObject::Create("A");
  a->transform()->SetPosition({10, 0, 0});
  a->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
  GameObject* b = GameObject::Create("B");
  b->transform()->SetPosition({10, 0, 5});
  // Called with the parent alone, SetParent keeps the world pose and works out a new local one.
  // The parent's x axis points along world -z after its turn, so 5 units along +z become a local x
  // of -5.
  b->transform()->SetParent(a->transform());
  Vector3 p = b->transform()->position();
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.z, 5, 1e-4);
  Vector3 local = b->transform()->localPosition();
  EXPECT_NEAR(local.x, -5, 1e-4) << "(0,0,5) seen from a parent turned 90 degrees";
  EXPECT_NEAR(local.z, 0, 1e-4);
}

namespace {
class Waiter : public Component {
 public:
  // The list belongs to the test and must outlive the routine that writes to it.
  std::vector<double>* marks = nullptr;
  // Start is late enough to read marks: the test sets it after AddComponent returns, when Awake
  // has already run.
  void Start() override {
    // The list is passed as a parameter because a coroutine copies its parameters into its own
    // frame. A captured variable would live in the temporary lambda, which is gone by the time the
    // routine resumes.
    StartCoroutine([](std::vector<double>* m) -> Routine {
      m->push_back(Time::time());
      co_await WaitForSeconds(0.5f);
      m->push_back(Time::time());
      co_await NextFrame();
      m->push_back(Time::time());
    }(marks));
  }
};
}  // namespace

TEST_F(LifecycleTest, RoutinesWaitOnTheGameClockAndStopWithTheirObject) {
  std::vector<double> marks;
  GameObject* go = GameObject::Create("W");
  go->AddComponent<Waiter>()->marks = &marks;
  world->RunFor(1.0);
  ASSERT_EQ(marks.size(), 3u);
  // The wait ends on a frame, so it may overrun 0.5 s by up to one frame of 1/60 s.
  EXPECT_NEAR(marks[1] - marks[0], 0.5, 1.0 / 60 + 1e-6);
  EXPECT_NEAR(marks[2] - marks[1], 1.0 / 60, 1e-6);

  std::vector<double> cut;
  GameObject* other = GameObject::Create("W2");
  other->AddComponent<Waiter>()->marks = &cut;
  // One frame lets Start run and write the first mark. The object is then destroyed during the 0.5
  // s wait, so the second mark is never written.
  world->Frame();
  Destroy(other);
  world->RunFor(1.0);
  EXPECT_EQ(cut.size(), 1u) << "a routine ends with its object";
}
