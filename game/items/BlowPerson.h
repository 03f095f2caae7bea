#pragma once
// Blown along a line: the character is moved each physics step until it has covered the
// distance; its body animator (and so its own physics step) is paused meanwhile.
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Registry.h"
#include "items/TimedEffect.h"

class BlowPerson : public TimedEffect {
 public:
  /// Blows the own character `blowDistance` units along `forward` at `speed`.
  void Init(engine::Vector3 forward, float blowDistance, float speed, std::function<void()> callback);
  static void Reflect(engine::TypeBuilder<BlowPerson>&) {}

  float _oldDistance = 0;
  float _distance = 0;
  float _speed = 1;
  engine::Vector3 _forword{};
  engine::Vector3 _oldPos{};
  int num = 0;

 protected:
  bool Step(float dt) override;
  void Undo() override;

 private:
  void SetBodySpeed(float speed);
};
