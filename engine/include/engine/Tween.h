#pragma once
// Tweens that move a transform along a path on the game clock. A tween lives on its target's
// object: it pauses while the object is inactive and ends silently (no completion call) when
// the object is destroyed.
//
//   engine::PathTweenOptions o;
//   o.points = {a, b, c};
//   o.duration = 7;
//   o.ease = engine::Ease::InOutSine;
//   o.orientToPath = true;
//   o.onComplete = [self = engine::Ref<PathRun>(this)] { if (self) self->Done(); };
//   engine::TweenHandle h = engine::Tweens::MovePath(transform(), o);
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"

namespace engine {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InExpo, OutExpo, InOutExpo,
  InBack, OutBack, InOutBack,
};

/// The eased fraction of `t` (0..1).
float Evaluate(Ease ease, float t);
/// "easeInOutSine", "InOutSine", "linear" ...; false (and Linear) for an unknown name.
bool EaseFromName(std::string_view name, Ease& out);

enum class PathType { Linear, CatmullRom };

struct PathTweenOptions {
  std::vector<Vector3> points;     ///< waypoints, world space (local space with `local`)
  float duration = 1;              ///< seconds of the game clock
  Ease ease = Ease::Linear;
  PathType pathType = PathType::CatmullRom;
  bool startFromCurrent = true;    ///< the path begins at the transform's position
  bool local = false;              ///< points are local positions
  bool orientToPath = false;       ///< turn the transform's forward along the path
  float lookAhead = 0.05f;         ///< fraction of the path looked ahead when orienting
  float lookTime = 0;              ///< seconds to (nearly) finish a turn towards the path (0 = at once)
  float delay = 0;                 ///< seconds before the move starts
  std::function<void()> onComplete;
  std::string onCompleteMessage;   ///< also sent to the object (SendMessage) when the move ends
};

/// Names a running tween. Copyable; reads as inactive once the tween has ended or was killed.
class TweenHandle {
 public:
  TweenHandle() = default;
  bool IsActive() const;
  /// Ends the tween where it is; with `complete`, jumps to the end and completes it.
  void Kill(bool complete = false);
  /// Seconds since the start (delay excluded), 0 when inactive.
  float elapsed() const;

 private:
  friend struct TweenAccess;
  Ref<Component> driver_;
  int id_ = 0;
};

namespace Tweens {
/// Moves `target` along the path. A path with no points completes at once.
TweenHandle MovePath(Transform* target, PathTweenOptions options);
/// Moves `target` to one point.
TweenHandle MoveTo(Transform* target, Vector3 position, float duration, Ease ease = Ease::Linear,
                   std::function<void()> onComplete = {});
/// Kills every tween of `target`'s object; with `complete`, completes them.
void Kill(Transform* target, bool complete = false);
/// Number of running tweens on `target`'s object.
int Count(const Transform* target);
}  // namespace Tweens

}  // namespace engine
