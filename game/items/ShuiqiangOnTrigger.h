#pragma once
// The water gun's spray: reports the characters it touches, other than the owner, to the gun.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class Shuiqiang;

class ShuiqiangOnTrigger : public engine::Component {
 public:
  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<ShuiqiangOnTrigger>& t);

  engine::Ref<Shuiqiang> _shuiqiang;  ///< set on the template, or found on the parent
};
