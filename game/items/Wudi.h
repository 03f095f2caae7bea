#pragma once
// Invincible: every bad effect on the user ends at once.
#include "items/StatusItem.h"

class Wudi : public StatusItem {
 public:
  void Start() override;
  static void Reflect(engine::TypeBuilder<Wudi>& t);
};
