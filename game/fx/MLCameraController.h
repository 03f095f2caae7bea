#pragma once
#include "engine/GameObject.h"
#include "engine/Registry.h"

/// Each frame puts its object `Dist` units behind `LookTarget` along its own forward direction.
class MLCameraController : public engine::Component {
 public:
  void LateUpdate() override;
  static void Reflect(engine::TypeBuilder<MLCameraController>& t);
  engine::Ref<engine::Transform> LookTarget;
  float Dist = 10;
};
