#pragma once
// The gold coin item: lies where placed and is taken by a character this client drives (after
// a first touch, by robots only); in a ghost room the ghost only marks it touched.
#include "engine/Registry.h"
#include "items/ItemScript.h"

class JinBi : public ItemScript {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<JinBi>& t);

  int _moneyNum = 10;
  bool _touched = false;

 protected:
  bool ActsWithoutUuid() const override { return true; }
};
