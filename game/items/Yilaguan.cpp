#include "items/Yilaguan.h"
TB_REGISTER_COMPONENT(Yilaguan)
void Yilaguan::Reflect(engine::TypeBuilder<Yilaguan>&) {}
void Yilaguan::StartPull() {}
int Yilaguan::ChangeDirect() { return 0; }
void Yilaguan::Start() {}
void Yilaguan::FixedUpdate() {}
void Yilaguan::OnTriggerEnter(engine::Collider&) {}
