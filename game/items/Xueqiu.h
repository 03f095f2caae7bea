#pragma once
// The snowball: a hit slows the victim down for a while.
#include "items/Projectile.h"

class Xueqiu : public Projectile {
 public:
  static void Reflect(engine::TypeBuilder<Xueqiu>& t);

  float _slowPercent = 0.4f;  ///< added to the victim's speed factor (the template makes it negative)
  float _slowTime = 1;        ///< seconds

 protected:
  /// The owner is spared only during the first 0.5 s of flight, unless rebounded.
  bool OwnerImmune() const override { return !_isReboundOver && _currentTime < 0.5f; }
  void Hit(Person* victim) override;
};
