#pragma once
// Speed up: the user runs faster for a while, with an after-image and, for the local player, the screen's speed panel.
#include "items/StatusItem.h"

class Jiasu : public StatusItem {
 public:
  void Start() override;
  static void Reflect(engine::TypeBuilder<Jiasu>& t);

  void OnDestroy() override;

  float _speedPercent = 0.5f;
};
