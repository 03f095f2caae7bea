#pragma once
// The running engine: owns every scene object, drives the frame, the clocks and scene loads.
// One World exists at a time (the program's, or a test's); the static APIs (GameObject::Find,
// Time, SceneManager, Resources, Physics...) act on it.
//
// One frame: input events -> fixed steps (while the accumulator holds 0.02 s: pending Starts,
// every FixedUpdate, the physics step, trigger enter/exit) -> pending Starts -> Update ->
// routines -> LateUpdate -> render -> end of frame: due destroys, then a pending scene load.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/FramePacer.h"
#include "engine/GameObject.h"

namespace engine {

class PhysicsWorld;
class EventSystem;
class Routine;

enum class ClockMode { Real, Virtual };

struct EngineOptions {
  ClockMode clock = ClockMode::Virtual;
  std::string contentRoot;          ///< folder holding Settings.json, Scenes/, Resources/ ("" = the source tree's content/)
  std::string streamingAssetsPath;  ///< "" = contentRoot/StreamingAssets
  std::string persistentDataPath;   ///< "" = a fresh folder is not made; PlayerPrefs stay in memory
  std::string deviceId;             ///< "" = derived from the machine and user
  uint64_t seed = 0;                ///< 0 = seeded from the clock
  bool headless = true;
};

class World {
 public:
  explicit World(EngineOptions options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The live world; aborts when there is none.
  static World& Current();
  static World* TryCurrent();

  /// Runs one frame. On the virtual clock the frame lasts 1 / Application::targetFrameRate()
  /// seconds (1/60 when unset).
  void Frame();
  void RunFrames(int frames);
  /// Runs frames until `seconds` of game clock have passed.
  void RunFor(double seconds);
  /// Runs frames until `done` answers true or `maxSeconds` of game clock have passed; answers `done()`.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds);

  const EngineOptions& options() const { return options_; }
  PhysicsWorld& physics() { return *physics_; }
  EventSystem& events() { return *events_; }
  /// Called once per frame after LateUpdate (the window front end draws here).
  void SetRenderer(std::function<void()> render) { render_ = std::move(render); }

  /// Game seconds per real (or virtual) second: 0 holds the game still, 1 is normal (replays).
  void SetTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }
  double timeScale() const { return timeScale_; }

  bool quitRequested() const { return quit_; }
  void RequestQuit();

  // Clock, read through Time.
  double time() const { return inFixedStep_ ? fixedTime_ : time_; }
  /// The clock without the time scale: what the game clock would read at scale 1.
  double unscaledTime() const { return unscaledTime_; }
  float deltaTime() const { return inFixedStep_ ? kFixedStep : deltaTime_; }
  int frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }
  static constexpr float kFixedStep = 0.02f;
  /// Physics steps run so far; inside a step, that step counted.
  long long stepCount() const { return stepCount_; }
  /// The steps run once this frame's steps are done, as its Update sees them (inside a step,
  /// the steps still due in this frame counted too).
  long long frameStepCount() const;

  // Object bookkeeping used by GameObject, Component and the scene loader.
  GameObject* Adopt(std::unique_ptr<GameObject> object);
  /// The root objects in creation (or re-rooting) order.
  const std::vector<GameObject*>& roots() const;
  void AddRoot(GameObject* object);
  void RemoveRoot(GameObject* object);
  void ScheduleDestroy(Object* object, float delay);
  void DestroyNow(Object* object);
  /// While building a tree the new components are not woken; EndBuild wakes the tree.
  void BeginBuild() { ++building_; }
  void EndBuild(GameObject* root);
  bool building() const { return building_ > 0; }
  /// Recomputes which components of the subtree should be live and calls Awake/OnEnable/OnDisable.
  void RefreshSubtree(GameObject& root);
  void RefreshComponent(Component& c);
  void AddRoutine(Component& owner, Routine routine);
  void StopRoutines(const Component& owner);

  // Scenes, read through SceneManager.
  std::string activeScene;
  void RequestSceneLoad(std::string name, std::function<void()> onLoaded = {});
  bool LoadSceneNow(const std::string& name);

 private:
  void FixedStep();
  void RunStarts();
  void EndOfFrame();
  void DestroyObjectTree(GameObject* object);
  void DestroyComponent(Component* c);
  void CompactBehaviours();

  EngineOptions options_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<EventSystem> events_;
  std::function<void()> render_;

  std::unordered_map<GameObject*, std::unique_ptr<GameObject>> objects_;
  // Removal leaves a hole (null) found through the element's slot; holes are squeezed out lazily,
  // so creating and destroying many objects stays linear.
  mutable std::vector<GameObject*> roots_;
  mutable size_t rootHoles_ = 0;
  struct Behaviour {
    Component* component;  // null once destroyed, until the end of the frame
    unsigned char calls;   // PerFrameCall bits
  };
  std::vector<Behaviour> behaviours_;  // every non-Transform component, in creation order
  size_t behaviourHoles_ = 0;          // destroyed ones not yet squeezed out
  // Calls `call` on every live, started behaviour that has code for it (kUpdateCall, ...),
  // among those that existed when the pass began.
  template <class Call>
  void ForEachBehaviour(unsigned char which, Call call);
  std::vector<Component*> startQueue_;
  struct PendingDestroy {
    Handle handle;
    double due;
  };
  std::vector<PendingDestroy> destroyQueue_;
  struct RoutineEntry;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::string pendingScene_;
  std::vector<std::function<void()>> pendingSceneCallbacks_;
  bool hasPendingScene_ = false;

  double time_ = 0, fixedTime_ = 0, accumulator_ = 0;
  float deltaTime_ = 0;
  int frameCount_ = 0;
  long long stepCount_ = 0;
  int building_ = 0;
  bool inFixedStep_ = false;
  bool quit_ = false;
  FramePacer pacer_;
  double timeScale_ = 1;
  double unscaledTime_ = 0;
  friend class Component;
  friend class GameObject;
};

/// The game clock.
namespace Time {
/// Seconds since the program started; inside a physics step, the time of that step.
inline double time() { return World::Current().time(); }
/// Seconds of the current frame; inside a physics step, the step length.
inline float deltaTime() { return World::Current().deltaTime(); }
inline float fixedDeltaTime() { return World::kFixedStep; }
inline int frameCount() { return World::Current().frameCount(); }
/// Seconds since start-up, never the fixed time.
inline double realtimeSinceStartup() { return World::Current().unscaledTime(); }
}  // namespace Time

namespace SceneManager {
/// Loads the scene at the end of this frame, replacing every object not kept by DontDestroyOnLoad.
void LoadScene(const std::string& name);
/// Loads the scene at the end of the next frame and calls `onLoaded` after it has loaded.
void LoadSceneAsync(const std::string& name, std::function<void()> onLoaded = {});
/// The name of the scene loaded last.
std::string GetActiveSceneName();
}  // namespace SceneManager

}  // namespace engine
