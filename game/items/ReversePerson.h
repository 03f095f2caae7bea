#pragma once
// Reversed control of a character, with the HUD's reverse sign.
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "items/TimedEffect.h"

class Person;

class ReversePerson : public TimedEffect {
 public:
  /// Reverses `person`'s control for `time` seconds.
  void Init(Person* person, float time, std::function<void()> callback);
  /// Restarts the time and shows the sign again.
  void ReFresh() override;
  static void Reflect(engine::TypeBuilder<ReversePerson>&) {}

  engine::Ref<Person> _person;

 protected:
  void Undo() override;
};
