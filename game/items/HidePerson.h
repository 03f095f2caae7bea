#pragma once
// Invisibility of the character it sits on.
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "items/TimedEffect.h"

class Person;

class HidePerson : public TimedEffect {
 public:
  /// Hides the own character for `stopTime` seconds.
  void Init(float alpha, float stopTime, std::function<void()> callback);
  static void Reflect(engine::TypeBuilder<HidePerson>&) {}

  engine::Ref<Person> _person;
  float _alpha = 1;

 protected:
  void Undo() override;
};
