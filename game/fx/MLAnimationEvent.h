#pragma once
#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"

/// Animation-event receiver of effect templates.
class MLAnimationEvent : public engine::Component {
 public:
  /// Shows the descendant named `evt` (depth first, this object first) and sends it
  /// "OnAutoAnimationEnable"; an empty name does nothing, an unknown one is logged.
  void ShowGameObject(const std::string& evt);
  /// Enables the object's colliders; logged when it has none.
  void EnableCollider();
  static void Reflect(engine::TypeBuilder<MLAnimationEvent>& t);
};
