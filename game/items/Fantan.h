#pragma once
// Rebound: the user carries a shield that turns projectiles back.
#include "items/StatusItem.h"

class Fantan : public StatusItem {
 public:
  void Start() override;
  /// Lives as long as the shield.
  void FixedUpdate() override {}
  static void Reflect(engine::TypeBuilder<Fantan>& t);
};
