#pragma once
#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"

/// Sets the animator trigger `TriggerAnimationName` when something enters its trigger volume.
class MLColliderTriggerEvent : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<MLColliderTriggerEvent>& t);
  std::string TriggerAnimationName = "injure";
};
