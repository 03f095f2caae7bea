#pragma once
// Gold scatter: the user drops gold heaps as it moves for a while.
#include "items/StatusItem.h"

class Dabianshen : public StatusItem {
 public:
  void Start() override;
  static void Reflect(engine::TypeBuilder<Dabianshen>& t);

  float _stayTime = 1;
  int _goldLostNum = 1;
  float _losttime = 3;
};
