#pragma once
// Scatters gold while the character moves: a heap every unit of ground covered.
#include <string>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Registry.h"
#include "items/TimedEffect.h"

class Person;

class MoveThrowPerson : public TimedEffect {
 public:
  /// Heaps worth `gold` for `time` seconds.
  void Init(int gold, float time, std::function<void()> callback);
  void Start() override;
  static void Reflect(engine::TypeBuilder<MoveThrowPerson>&) {}

  engine::Vector3 _oldPos{};
  engine::Vector3 _currentPos{};
  int _goldNum = 0;
  std::string _uid;
  engine::Ref<Person> _script;

 protected:
  bool Step(float) override;
};
