#pragma once
// Rebound shield: projectiles touching its bearer are turned away.
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "items/TimedEffect.h"

class ReboundPerson : public TimedEffect {
 public:
  void Init(float stopTime, std::function<void()> callback);
  /// Turns the projectile `obj` about its vertical axis away from the bearer and moves it half
  /// the distance away.
  void Rebound(engine::GameObject* obj);
  /// The turn in degrees for a projectile arriving at `v` degrees (signed) to the bearer.
  static float TurnFor(float v);
  static void Reflect(engine::TypeBuilder<ReboundPerson>&) {}
};
