#pragma once
// Held in place (trap) or flattened and frozen (donut, `_effect` 1) for a while. While it is on a
// character the character refuses joystick and robot control.
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Registry.h"
#include "items/TimedEffect.h"

class StopPerson : public TimedEffect {
 public:
  /// Holds `obj` (a character's object) for `time` seconds; `effect` 1 flattens it.
  void Init(engine::GameObject* obj, float time, float effect, std::function<void()> callback);
  /// Ends the previous hold (its callback, the flattening undone) and restarts the time; callers
  /// call Init again right after.
  void ReFresh() override;
  /// Refreshes the hold on `obj` (ending the previous one) or adds one, then starts it.
  static StopPerson* Hold(engine::GameObject* obj, float time, float effect, std::function<void()> callback);
  static void Reflect(engine::TypeBuilder<StopPerson>&) {}

  engine::Ref<engine::GameObject> _obj;
  engine::Vector3 _pos{};
  float _effect = 0;

 protected:
  bool Step(float) override;
  void Undo() override;

 private:
  void Unflatten();
};
