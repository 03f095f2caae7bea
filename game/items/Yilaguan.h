#pragma once
// The can: placed 2 units in front of its owner, it rolls once its animation calls StartPull and
// blows away the characters it meets; a rebound shield or wall turns it back.
#include "engine/Registry.h"
#include "items/ItemScript.h"

class Yilaguan : public ItemScript {
 public:
  /// Called by the can's animation: the can starts rolling.
  void StartPull();
  /// Turns the can back; returns the animator state set (1 or 2).
  int ChangeDirect();

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<Yilaguan>& t);

  float _stopTime = 3;
  float _moveSpeed = 3;
  float _direct = 1;
  float _time = 0;
  bool _pull = false;
};
