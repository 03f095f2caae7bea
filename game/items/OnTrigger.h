#pragma once
// The donut's ring: reports the characters this client drives entering it to the donut.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class Tiantianquan;

class OnTrigger : public engine::Component {
 public:
  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<OnTrigger>& t);

  engine::Ref<Tiantianquan> tian;  ///< set on the template, or found on the parent
};
