#pragma once
// Blind: the client that controls the user blinds every other player's own character.
#include "items/StatusItem.h"

class Zhimang : public StatusItem {
 public:
  void Start() override;
  static void Reflect(engine::TypeBuilder<Zhimang>& t);
};
