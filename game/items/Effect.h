#pragma once
// Undoes one timed effect of the effect table on a character when destroyed.
#include <vector>

#include "config/ConfigRecords.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"

class Person;

class Effect : public engine::Component {
 public:
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<Effect>&) {}

  engine::Ref<Person> _person;
  float _oldSpeed = 0;
  STUEffectConfig _sec;
  engine::Ref<engine::GameObject> _newObj;
  std::vector<int> _closeTimeIDList;
};
