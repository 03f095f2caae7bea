#pragma once
// The powder keg: every body entering it wears it down; nothing else happens.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class PowderKeg : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider&) override { --_healthy; }
  static void Reflect(engine::TypeBuilder<PowderKeg>& t);

  int _healthy = 3;
};
