#pragma once
// A thrown item: starts at its owner's launch point "ZD" with the owner's heading, flies forward
// at `_flySpeed` for `_flyTime` seconds, is turned back by a rebound shield and hits the
// characters this client drives. The kinds differ in whom they spare, what a hit does and whether
// solid arena objects stop them.
#include "engine/Registry.h"
#include "items/ItemScript.h"

class Projectile : public ItemScript {
 public:
  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;

  float _flyTime = 5;     ///< seconds of flight
  float _currentTime = 0; ///< seconds flown
  float _flySpeed = 1;    ///< units per second
  engine::TemplateRef _hitEffect;
  bool _isReboundOver = false;

 protected:
  template <class T>
  static void ReflectProjectile(engine::TypeBuilder<T>& t) {
    // The members are the base's; naming the field type lets them convert to members of T.
    t.template Field<float>("_flyTime", &T::_flyTime)
        .template Field<float>("_flySpeed", &T::_flySpeed)
        .template Field<engine::TemplateRef>("_hitEffect", &T::_hitEffect);
  }
  /// Whether the owner is spared right now.
  virtual bool OwnerImmune() const { return !_isReboundOver; }
  /// The uid the state record of a rebound goes under.
  virtual const std::string& ReboundUid(Person* victim) const;
  /// A character this client drives is hit.
  virtual void Hit(Person* victim) = 0;
  /// A solid arena object is met: relays the item used up and ends it.
  virtual void HitScene();
  /// The flight direction on the ground plane (forward x, 0, forward z).
  engine::Vector3 Flat() const;
};
