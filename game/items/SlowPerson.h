#pragma once
// Speed change: adds `_speedChanged` to the character's OUTSPEED for a while. Changes of several
// components add up; a refreshed one keeps its first amount.
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "items/TimedEffect.h"

class Person;

class SlowPerson : public TimedEffect {
 public:
  /// `speedSlow` is added to the speed factor for `time` seconds.
  void Init(Person* person, float speedSlow, float time, std::function<void()> callback);
  /// Restarts the running change of the same amount on `person`, or adds a new one; `callback`
  /// only goes with a new one. Different amounts (a speed-up and a slow-down) add up.
  static SlowPerson* RefreshOrAdd(Person* person, float speedSlow, float time, std::function<void()> callback);
  static void Reflect(engine::TypeBuilder<SlowPerson>&) {}

  engine::Ref<Person> _person;
  float _speedChanged = 0;

 protected:
  void Undo() override;
};
