#pragma once
// The push: its user dashes forward.
#include "engine/Registry.h"
#include "items/ItemScript.h"

class Tuitui : public ItemScript {
 public:
  void Start() override;
  static void Reflect(engine::TypeBuilder<Tuitui>& t);

  float _moveDistance = 3;
  float _moveSpeed = 1;
};
