#pragma once
// The fishbone: flies through every character in its path, hitting each; arena objects do not stop it.
#include "items/Projectile.h"

class Yuci : public Projectile {
 public:
  static void Reflect(engine::TypeBuilder<Yuci>& t);

  engine::TemplateRef _beaten;
  int _hurtNum = 1;

 protected:
  void Hit(Person* victim) override;
  void HitScene() override {}
};
