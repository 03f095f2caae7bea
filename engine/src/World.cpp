/*
 * Drives the engine's main loop and the life of its objects. Each frame runs UI events, due fixed
 * steps (FixedUpdate, then physics), pending Start calls, Update, routines, LateUpdate and
 * drawing, then carries out queued destruction and a requested scene load. Callbacks may create,
 * disable or destroy anything at nearly any point, so lists are walked by index, removed entries
 * become null holes until a later cleanup, and handles are tested again after user code has run.
 * One World at a time is current, and the scene functions at the end reach it through that
 * pointer.
 */
#include "engine/World.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/Application.h"
#include "engine/Counters.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Routine.h"
#include "engine/Settings.h"
#include "physics/PhysicsWorld.h"
#include "ui/EventSystem.h"

namespace engine {
namespace {
// Set by the constructor; the destructor clears it only if it still points to that world, so an
// older world going away does not unset its replacement.
World* gCurrent = nullptr;

// The tolerance keeps 45 frames of 1/45 s from losing a step to rounding.
bool StepDue(double accumulator) { return accumulator >= World::kFixedStep - 1e-9; }

// Monotonic seconds from an arbitrary start: only differences between two readings mean anything.
double RealSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Held through a unique_ptr, so the entry keeps its address when routines_ grows while its routine
// is running.
struct World::RoutineEntry {
  Ref<Component> owner;
  Routine routine;
};

World::World(EngineOptions options) : options_(std::move(options)) {
  if (gCurrent) {
    Log::Error("World: a world already exists; the new one replaces it");
  }
  gCurrent = this;
  if (options_.contentRoot.empty()) options_.contentRoot = std::string(TB_SOURCE_ROOT) + "/content";
  if (options_.streamingAssetsPath.empty()) options_.streamingAssetsPath = options_.contentRoot + "/StreamingAssets";
  Resources::Clear();
  Screen::SetSize(1920, 1080);  // a window front end sets the real size
  ProjectSettings::Load(options_.contentRoot);
  // Seed 0 counts as "not set" and is replaced by the clock, so a repeatable run needs a nonzero
  // seed.
  Random::InitState(options_.seed ? options_.seed
                                  : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  PlayerPrefs::LoadFrom(options_.persistentDataPath);
  physics_ = std::make_unique<PhysicsWorld>();
  events_ = std::make_unique<EventSystem>();
}

World::~World() {
  // Tear down like a process end: every object gets OnDisable/OnDestroy.
  std::vector<GameObject*> roots = this->roots();
  for (GameObject* r : roots) DestroyNow(r);
  routines_.clear();
  // Events and physics outlive the loop above because the OnDisable and OnDestroy calls it makes
  // run while both still exist.
  events_.reset();
  physics_.reset();
  objects_.clear();
  if (gCurrent == this) gCurrent = nullptr;
}

World& World::Current() {
  if (!gCurrent) {
    Log::Error("No engine world exists");
    std::abort();
  }
  return *gCurrent;
}

World* World::TryCurrent() { return gCurrent; }

// The flag is set before the callbacks, so a second request made from OnApplicationQuit returns at
// once. The run loops test it between frames; a frame under way finishes.
void World::RequestQuit() {
  if (quit_) return;
  quit_ = true;
  std::vector<Ref<Component>> live;
  for (const Behaviour& b : behaviours_)
    if (b.component && b.component->live_) live.emplace_back(b.component);
  for (auto& ref : live)
    if (Component* c = ref.get()) c->Invoke("OnApplicationQuit");
}

// ---------------------------------------------------------------- objects

GameObject* World::Adopt(std::unique_ptr<GameObject> object) {
  GameObject* raw = object.get();
  objects_[raw] = std::move(object);
  return raw;
}

// Closes the holes RemoveRoot leaves and renumbers the slots: {A, null, C} becomes {A, C}, and C's
// slot goes from 2 to 1. A reference returned earlier sees that change, so copy the list before
// destroying objects while walking it.
const std::vector<GameObject*>& World::roots() const {
  if (rootHoles_) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), nullptr), roots_.end());
    for (size_t i = 0; i < roots_.size(); ++i) roots_[i]->rootSlot_ = i;
    rootHoles_ = 0;
  }
  return roots_;
}

void World::AddRoot(GameObject* object) {
  object->rootSlot_ = roots_.size();
  roots_.push_back(object);
}

void World::RemoveRoot(GameObject* object) {
  size_t slot = object->rootSlot_;
  if (slot < roots_.size() && roots_[slot] == object) {
    roots_[slot] = nullptr;
    ++rootHoles_;
  }
}

// Builds nest: only the outermost end, when the count returns to 0, wakes the components, so Awake
// sees the finished hierarchy.
void World::EndBuild(GameObject* root) {
  if (--building_ == 0 && root) RefreshSubtree(*root);
}

void World::RefreshSubtree(GameObject& root) {
  // Handles, because Awake/OnEnable/OnDisable may create or destroy objects.
  std::vector<Ref<Component>> comps;
  root.ForEachInSubtree([&](GameObject& go) {
    for (auto& c : go.components_) comps.emplace_back(c.get());
  });
  for (auto& ref : comps)
    if (Component* c = ref.get()) RefreshComponent(*c);
}

// Brings one component in line with its object's active state and its own enabled flag. Calling it
// again without a change does nothing, because each flag is set before its callback. enabled_ is
// read after Awake, so a component that disables itself there gets no OnEnable.
void World::RefreshComponent(Component& c) {
  GameObject* go = c.owner_;
  bool active = go && !go->destroying_ && go->activeInHierarchy();
  Ref<Component> self(&c);
  if (active && !c.awoken_) {
    c.awoken_ = true;
    c.Awake();
    if (!self) return;
  }
  bool shouldBeLive = active && c.enabled_;
  if (shouldBeLive && !c.live_) {
    c.live_ = true;
    c.OnEnable();
    if (self && !c.started_ && !c.startQueued_ && dynamic_cast<Transform*>(&c) == nullptr) {
      c.startQueued_ = true;
      // The slot lets DestroyComponent blank this queue entry directly, so RunStarts never meets a
      // dangling pointer.
      c.startSlot_ = startQueue_.size();
      startQueue_.push_back(&c);
    }
  } else if (!shouldBeLive && c.live_) {
    c.live_ = false;
    StopRoutines(c);
    c.OnDisable();
  }
}

// Without a delay the object counts as inactive from now on for RefreshComponent, though it is
// removed only in EndOfFrame. The queue holds a handle, so an object queued twice, or already gone
// with its parent, is skipped when its turn comes. Delays run on scaled game time.
void World::ScheduleDestroy(Object* object, float delay) {
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    if (delay <= 0) go->destroying_ = true;
  } else if (dynamic_cast<Transform*>(object)) {
    Log::Error("Destroy: a Transform cannot be destroyed; destroy its GameObject");
    return;
  }
  destroyQueue_.push_back({object->handle(), time_ + std::max(0.0f, delay)});
}

void World::DestroyNow(Object* object) {
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    DestroyObjectTree(go);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    DestroyComponent(c);
  }
}

// OnDisable and OnDestroy are user code that may destroy this same component; self is checked
// after each so that c is not touched once it is gone.
void World::DestroyComponent(Component* c) {
  Ref<Component> self(c);
  if (c->live_) {
    c->live_ = false;
    c->OnDisable();
  }
  if (!self) return;
  StopRoutines(*c);
  if (c->awoken_) c->OnDestroy();
  if (!self) return;
  if (c->behaviourSlot_ < behaviours_.size() && behaviours_[c->behaviourSlot_].component == c) {
    behaviours_[c->behaviourSlot_].component = nullptr;
    ++behaviourHoles_;
  }
  if (c->startQueued_ && c->startSlot_ < startQueue_.size() && startQueue_[c->startSlot_] == c)
    startQueue_[c->startSlot_] = nullptr;
  auto& list = c->owner_->components_;
  list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
}

void World::DestroyObjectTree(GameObject* go) {
  Ref<GameObject> self(go);
  go->destroying_ = true;
  // Children first, so a parent's OnDestroy still finds itself whole but its children gone.
  while (go->transform_->childCount() > 0) {
    Transform* child = go->transform_->children_.back();
    DestroyObjectTree(child->gameObject());
    if (!self) return;
  }
  // With three components i runs 2, 1; index 0 is left to go with the object itself. The size is
  // checked again because a callback may have removed other components meanwhile.
  for (size_t i = go->components_.size(); i-- > 1;) {
    if (!self) return;
    if (i < go->components_.size()) DestroyComponent(go->components_[i].get());
  }
  if (!self) return;
  if (Transform* parent = go->transform_->parent_) {
    auto& list = parent->children_;
    list.erase(std::find(list.begin(), list.end(), go->transform_));
  } else {
    RemoveRoot(go);
  }
  objects_.erase(go);
}

// Moves entries, so it must not run during ForEachBehaviour; EndOfFrame calls it after the frame's
// passes. Each slot is renumbered because DestroyComponent finds its entry through it.
void World::CompactBehaviours() {
  if (behaviourHoles_ == 0) return;
  behaviourHoles_ = 0;
  std::erase_if(behaviours_, [](const Behaviour& b) { return b.component == nullptr; });
  for (size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i].component->behaviourSlot_ = i;
}

// ---------------------------------------------------------------- routines

void World::AddRoutine(Component& owner, Routine routine) {
  auto entry = std::make_unique<RoutineEntry>();
  entry->owner = &owner;
  entry->routine = std::move(routine);
  // Run up to the first wait at once, as a started routine does.
  if (entry->routine.Step()) routines_.push_back(std::move(entry));
}

// Only drops the owner and leaves the entry in place: a routine may be stopping itself, and
// freeing it here would destroy it in mid-step. Frame discards ownerless entries on its next walk.
void World::StopRoutines(const Component& owner) {
  for (auto& r : routines_)
    if (r && r->owner.get() == &owner) r->owner.reset();
}

// ---------------------------------------------------------------- the frame

void World::RunStarts() {
  // Starts may enable more components; the queue grows while it is walked.
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i];
    if (!c) continue;
    c->startQueued_ = false;
    // Disabled before its turn: startQueued_ is already false, so enabling it again queues it
    // anew.
    if (!c->live_ || c->started_) continue;
    c->started_ = true;
    c->Start();
  }
  startQueue_.clear();
}

template <class Call>
void World::ForEachBehaviour(unsigned char which, Call call) {
  // Components added meanwhile wait for the next pass; the list may grow (and move) while walked.
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    if (!(behaviours_[i].calls & which)) continue;
    Component* c = behaviours_[i].component;
    // Requiring started_ keeps a component enabled during a pass from being called before its
    // Start has run.
    if (c && c->live_ && c->started_) call(*c);
  }
}

void World::FixedStep() {
  inFixedStep_ = true;
  fixedTime_ += kFixedStep;
  ++stepCount_;
  RunStarts();
  ForEachBehaviour(kFixedUpdateCall, [](Component& c) { c.FixedUpdate(); });
  physics_->Step(kFixedStep);
  inFixedStep_ = false;
}

// Steps taken plus those this frame still owes, so the answer stays the same throughout the
// frame's step loop. After 10 steps with 2.5 steps of time left it gives 12; inside the next step
// it is 11 plus 1, again 12.
long long World::frameStepCount() const {
  long long steps = stepCount_;
  for (double left = accumulator_; StepDue(left); left -= kFixedStep) ++steps;
  return steps;
}

void World::Frame() {
  // Without a target both clocks pace at 60 frames per second (the real one rather than spin).
  int target = Application::targetFrameRate();
  int pace = target > 0 ? target : 60;
  double frameLength;
  if (options_.clock == ClockMode::Virtual) {
    frameLength = 1.0 / pace;
  } else {
    double now = RealSeconds();
    double wake = pacer_.WakeTime(now);
    if (wake > now) {
      std::this_thread::sleep_for(std::chrono::duration<double>(wake - now));
      now = RealSeconds();
    }
    frameLength = pacer_.Begin(now, 1.0 / pace);
  }
  unscaledTime_ += frameLength;
  // Scaling comes after unscaledTime_ is advanced. At scale 0 no fixed step falls due, yet Update
  // still runs, with a deltaTime_ of 0.
  frameLength *= timeScale_;
  const double frameStart = RealSeconds();
  Counters::FrameSplit split;
  ++frameCount_;
  deltaTime_ = static_cast<float>(frameLength);
  time_ += frameLength;

  events_->DispatchPending();

  accumulator_ += frameLength;
  while (StepDue(accumulator_)) {
    accumulator_ -= kFixedStep;
    FixedStep();
  }
  // Time minus the unspent remainder is the moment the steps have reached; taking the larger value
  // keeps fixedTime_ from running backwards.
  fixedTime_ = std::max(fixedTime_, time_ - accumulator_);
  const double stepsEnd = RealSeconds();
  // Includes event dispatch, Start and FixedUpdate calls, not just the physics step.
  split.physics = stepsEnd - frameStart;

  RunStarts();
  ForEachBehaviour(kUpdateCall, [](Component& c) { c.Update(); });

  for (size_t i = 0; i < routines_.size(); ++i) {
    auto& r = routines_[i];
    Component* owner = r->owner.get();
    if (!owner || !owner->live_) {
      r.reset();
      continue;
    }
    // Step may start another routine and make routines_ reallocate, which would leave r dangling.
    // The entry pointer stays valid, and the slot is looked up again by index afterwards.
    RoutineEntry* entry = r.get();
    if (!entry->routine.Step()) routines_[i].reset();
  }
  routines_.erase(std::remove(routines_.begin(), routines_.end(), nullptr), routines_.end());

  ForEachBehaviour(kLateUpdateCall, [](Component& c) { c.LateUpdate(); });

  const double updateEnd = RealSeconds();
  split.update = updateEnd - stepsEnd;
  if (render_) render_();
  split.draw = RealSeconds() - updateEnd;
  EndOfFrame();
  split.frame = RealSeconds() - frameStart;
  Counters::Get().AddFrame(split);
}

void World::EndOfFrame() {
  std::vector<PendingDestroy> due;
  std::vector<PendingDestroy> later;
  for (auto& p : destroyQueue_) (p.due <= time_ + 1e-9 ? due : later).push_back(p);
  // The queue is replaced before any callback runs, so whatever OnDestroy schedules waits for the
  // next frame's end.
  destroyQueue_ = std::move(later);
  for (auto& p : due)
    if (Object* o = Object::Resolve(p.handle)) DestroyNow(o);
  CompactBehaviours();

  if (hasPendingScene_) {
    hasPendingScene_ = false;
    std::string name = pendingScene_;
    // The flag and callbacks are taken out first, so a load requested by the new scene or by a
    // callback is kept for the next frame.
    auto callbacks = std::move(pendingSceneCallbacks_);
    pendingSceneCallbacks_.clear();
    LoadSceneNow(name);
    for (auto& cb : callbacks)
      if (cb) cb();
  }
}

void World::RunFrames(int frames) {
  for (int i = 0; i < frames && !quit_; ++i) Frame();
}

void World::RunFor(double seconds) {
  // The small tolerance stops rounding from adding a frame: 60 frames of 1/60 s may add up to just
  // under 1.
  double end = time_ + seconds - 1e-9;
  while (time_ < end && !quit_) Frame();
}

// The condition is tested before the first frame, so one that already holds runs none. It is asked
// once more at the end, so calling it must be repeatable.
bool World::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  double end = time_ + maxSeconds;
  while (!done() && time_ < end && !quit_) Frame();
  return done();
}

// ---------------------------------------------------------------- scenes

void World::RequestSceneLoad(std::string name, std::function<void()> onLoaded) {
  // The last name requested in a frame wins, but callbacks from earlier requests are kept and run
  // after that load.
  pendingScene_ = std::move(name);
  hasPendingScene_ = true;
  if (onLoaded) pendingSceneCallbacks_.push_back(std::move(onLoaded));
}

namespace SceneManager {

void LoadScene(const std::string& name) { World::Current().RequestSceneLoad(name); }

void LoadSceneAsync(const std::string& name, std::function<void()> onLoaded) {
  // Give the caller one more frame, as an asynchronous load does.
  World& world = World::Current();
  struct Deferred : Component {};
  GameObject* waiter = GameObject::Create("AsyncSceneLoad");
  waiter->transform()->SetParent(nullptr);
  DontDestroyOnLoad(waiter);
  Ref<GameObject> handle(waiter);
  int startFrame = world.frameCount();
  auto* runner = waiter->AddComponent<Deferred>();
  // Values are passed as parameters, which the coroutine keeps in its own frame; captures would
  // die with this temporary lambda. Called in frame 10, it waits until frame 12 and the load
  // follows at that frame's end.
  runner->StartCoroutine([](Ref<GameObject> self, std::string scene, std::function<void()> cb, int from) -> Routine {
    co_await WaitUntil{[from] { return World::Current().frameCount() > from + 1; }};
    World::Current().RequestSceneLoad(scene, cb);
    Destroy(self.get());
  }(handle, name, std::move(onLoaded), startFrame));
}

std::string GetActiveSceneName() { return World::Current().activeScene; }

}  // namespace SceneManager

}  // namespace engine
