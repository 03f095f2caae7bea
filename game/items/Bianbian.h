#pragma once
// The poop: a hit knocks the victim back and spills three copper heaps around it.
#include "items/Projectile.h"

class Bianbian : public Projectile {
 public:
  static void Reflect(engine::TypeBuilder<Bianbian>& t);

  engine::TemplateRef _copperPrefab;
  engine::TemplateRef _silverPrefab;
  engine::TemplateRef _goldPrefab;

 protected:
  const std::string& ReboundUid(Person*) const override { return _uid; }
  void Hit(Person* victim) override;
};
