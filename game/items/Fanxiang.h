#pragma once
// Reverse: the client that controls the user reverses every other player's own controls.
#include "items/StatusItem.h"

class Fanxiang : public StatusItem {
 public:
  void Start() override;
  static void Reflect(engine::TypeBuilder<Fanxiang>& t);
};
