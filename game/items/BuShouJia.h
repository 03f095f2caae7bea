#pragma once
// The animal trap (on a child of the item object): catches the first character this client
// drives that steps in, its owner included, and holds it; the hold's end takes the trap away.
#include "engine/Registry.h"
#include "items/ItemScript.h"

class BuShouJia : public ItemScript {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<BuShouJia>& t);

  float _stopTime = 1;
  engine::Ref<engine::Collider> _collider;  ///< the trap's own trigger; the child's first one when unset

 protected:
  engine::GameObject* NamedObject() const override;
  bool ActsWithoutUuid() const override { return true; }
};
