#pragma once
// The robot controller's seam to the character: a minimal declaration until the robots land.
#include "engine/GameObject.h"

class AI : public engine::Component {
 public:
  /// Chooses the robot's behaviour for the character's current type.
  void ResetPersonType() {}
};
