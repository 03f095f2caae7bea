#pragma once
// The donut: lies where placed and flattens every character this client drives that its ring
// (a child carrying OnTrigger) reports.
#include "engine/Registry.h"
#include "items/ItemScript.h"

class Tiantianquan : public ItemScript {
 public:
  /// The ring touched `person`.
  void Touch(Person* person);
  static void Reflect(engine::TypeBuilder<Tiantianquan>& t);

  float _stopTime = 1;
};
