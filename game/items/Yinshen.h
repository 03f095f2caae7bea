#pragma once
// Invisible: the user is hidden for a while.
#include "items/StatusItem.h"

class Yinshen : public StatusItem {
 public:
  void Start() override;
  /// Lives as long as the invisibility.
  void FixedUpdate() override {}
  static void Reflect(engine::TypeBuilder<Yinshen>& t);

  float _alpha = 1;
};
