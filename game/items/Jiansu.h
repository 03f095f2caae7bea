#pragma once
// Slow down: every other character runs slower for a while.
#include "items/StatusItem.h"

class Jiansu : public StatusItem {
 public:
  void Start() override;
  static void Reflect(engine::TypeBuilder<Jiansu>& t);

  float _speedPercent = -0.5f;
};
