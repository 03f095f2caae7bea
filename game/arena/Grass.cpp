#include "arena/Grass.h"

void Grass::SetAnimalSpeed(float) {}
void Grass::Start() {}
void Grass::OnTriggerEnter(engine::Collider&) {}
void Grass::OnTriggerExit(engine::Collider&) {}
void Grass::Rustle() {}
void Grass::Reflect(engine::TypeBuilder<Grass>& t) { t.Field("_multy", &Grass::_multy); }
TB_REGISTER_COMPONENT(Grass)
