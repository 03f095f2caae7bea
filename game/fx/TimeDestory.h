#pragma once
#include "engine/GameObject.h"
#include "engine/Registry.h"

/// Destroys its object `_desTime` seconds of physics steps after creation.
class TimeDestory : public engine::Component {
 public:
  void FixedUpdate() override;
  static void Reflect(engine::TypeBuilder<TimeDestory>& t);
  float _desTime = 1;
  float _time = 0;
};
