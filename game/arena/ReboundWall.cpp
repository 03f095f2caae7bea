#include "arena/ReboundWall.h"

void ReboundWall::ReboundObj(engine::GameObject*) {}
void ReboundWall::OnTriggerEnter(engine::Collider&) {}
void ReboundWall::Reflect(engine::TypeBuilder<ReboundWall>&) {}
TB_REGISTER_COMPONENT(ReboundWall)
