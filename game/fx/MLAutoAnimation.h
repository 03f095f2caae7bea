#pragma once
#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"

/// On "OnAutoAnimationEnable": restarts the animator clip `AnimationName` when set.
class MLAutoAnimation : public engine::Component {
 public:
  void OnAutoAnimationEnable();
  static void Reflect(engine::TypeBuilder<MLAutoAnimation>& t);
  std::string AnimationName;
};
