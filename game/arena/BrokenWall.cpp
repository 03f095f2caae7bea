#include "arena/BrokenWall.h"

void BrokenWall::OnTriggerEnter(engine::Collider&) {}
void BrokenWall::ShowChild(int) {}
void BrokenWall::Reflect(engine::TypeBuilder<BrokenWall>& t) {
  t.Field("_healthy1", &BrokenWall::_healthy1).Field("_healthy2", &BrokenWall::_healthy2)
      .Field("_hitEffect", &BrokenWall::_hitEffect);
}
TB_REGISTER_COMPONENT(BrokenWall)
