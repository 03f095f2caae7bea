#pragma once
// Ice: sets the shared push of icy ground.
#include "items/StatusItem.h"

class Jiebing : public StatusItem {
 public:
  void Start() override;
  static void Reflect(engine::TypeBuilder<Jiebing>& t);

  float _iceSpeed = 0.8f;
};
