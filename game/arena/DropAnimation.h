#pragma once
// The shake of a dropping tile: one second of down and up in eighths of a second, then still.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class DropAnimation : public engine::Component {
 public:
  /// Ends a shake under way (the tile stays where it is).
  void Stop();

  void Awake() override;
  void FixedUpdate() override;
  static void Reflect(engine::TypeBuilder<DropAnimation>& t);

  bool dropSwitch = false;  ///< shaking
  engine::Ref<engine::Transform> myself;
  engine::Vector3 myInitialPos{};  ///< world position when the shake was armed
  float myPosY = 0;
  float mytime = 0;          ///< seconds since the shake began
  float shakeRange = 1.2f;   ///< units per second
};
