#pragma once
#include "engine/GameObject.h"
#include "engine/Registry.h"

/// Turns the object about its own vertical axis by 0.02 x `_speed` degrees per frame.
class RotateMe : public engine::Component {
 public:
  void Update() override;
  static void Reflect(engine::TypeBuilder<RotateMe>& t);
  float _speed = 8;
};
