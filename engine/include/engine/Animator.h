#pragma once
// The animator: integer parameters select clips, clips carry timed events that call named
// methods on the object's components. No pose is animated; the clips are clocks that drive the
// game's flows (intro, loading cover, countdowns, end screen), so they progress headless too.
//
// Controller data (a resource "Anim/LoginHide" is content/Resources/Anim/LoginHide.json, or the
// same members inline on the component):
//
//   { "parameter": "state",            // integer parameter that selects clips (default "state")
//     "default": "Idle",               // clip for values without a clip of their own (optional)
//     "clips": [
//       { "name": "Idle", "length": 1, "loop": true },
//       { "name": "Hide", "value": 1, "length": 0.5, "next": "Idle",
//         "events": [ { "time": 0.5, "method": "LoginOver" },
//                     { "time": 0.2, "method": "SetStep", "arg": 2 } ] },
//       { "name": "Hit", "trigger": "injure", "length": 0.3 } ] }
//
// An event's "arg" is an int, a float or a text by its JSON type. Inline clips replace
// controller clips of the same name.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"

namespace engine {

template <class T>
class TypeBuilder;

/// One timed call of a clip: `method` on every component of the animator's object that has it.
struct AnimationEvent {
  float time = 0;  ///< seconds from the clip's start
  std::string method;
  MethodArg arg;
};

struct AnimationClip {
  std::string name;
  float length = 1;   ///< seconds; events beyond it fire at the end
  bool loop = false;
  bool hasValue = false;
  int value = 0;        ///< parameter value that selects this clip (when hasValue)
  std::string trigger;  ///< SetTrigger(trigger) plays this clip
  std::string next;     ///< clip that follows the end of a non-looping clip ("" = hold the last frame)
  std::vector<AnimationEvent> events;  ///< sorted by time when the controller is built
};

/// A loaded controller: shared, immutable, owned by the animator cache for the whole run.
struct AnimatorController {
  std::string parameter = "state";
  std::string defaultClip;
  std::vector<AnimationClip> clips;
  const AnimationClip* Find(std::string_view name) const;
};

class Animator : public Component {
 public:
  /// Integer parameters; a parameter never set reads 0. A change selects the clip of the new
  /// value at the animator's next update.
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  /// Plays the clip whose "trigger" is `name` from its start at the next update; no-op without one.
  void SetTrigger(std::string_view name);

  /// Plays `clipName` from its start at the next update, whatever the parameters say; it keeps
  /// playing until a parameter change selects another clip. False for an unknown clip.
  bool Play(std::string_view clipName);

  /// Multiplies the clock; 0 freezes the animator (no time passes, no events fire).
  float speed = 1;

  /// Name of the clip playing, "" when none.
  std::string currentClip() const;
  /// Seconds into the current pass of the current clip.
  float playbackTime() const { return time_; }
  /// Completed passes of the current clip (a non-looping clip counts 1 once it has ended).
  int passCount() const { return passes_; }
  /// True while the current non-looping clip has reached its end (and has no "next").
  bool isAtEnd() const { return ended_; }
  /// The controller in use (resource and inline clips merged); null when there is none.
  const AnimatorController* controller() const;

  // Serialised members (see the file comment).
  std::string controllerPath;        ///< "controller": resource path, "" = inline clips only
  std::string parameter;             ///< "parameter": "" = the controller's (default "state")
  std::string defaultClip;           ///< "default"
  std::vector<AnimationClip> clips;  ///< "clips"

  void Update() override;
  static void Reflect(TypeBuilder<Animator>& t);

 private:
  // Reachable by name from bindings and events.
  void PlayByName(const std::string& clipName) { Play(clipName); }
  void SetTriggerByName(const std::string& name) { SetTrigger(name); }
  void EnsureController() const;
  const std::string& selector() const;
  const AnimationClip* Selected() const;
  void Switch(const AnimationClip* clip);
  void Advance(float dt);
  /// Fires the events of the current clip with from < time <= to; false once this animator is gone.
  bool Fire(const AnimationClip& clip, float from, float to);

  std::map<std::string, int, std::less<>> ints_;
  mutable std::shared_ptr<const AnimatorController> controller_;
  mutable std::string builtFor_;  // controllerPath the merged controller was built for
  mutable size_t builtClips_ = static_cast<size_t>(-1);
  std::string current_;
  std::string selected_;  // the clip the parameters selected last
  std::string pendingPlay_;
  bool hasPendingPlay_ = false;
  bool selectedOnce_ = false;  // the parameters have chosen a clip at least once
  float time_ = 0;
  float lastFired_ = -1;  // events at times above this are still due in this pass
  int passes_ = 0;
  bool ended_ = false;
};

}  // namespace engine
