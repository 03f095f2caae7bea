#include "items/Xitieshi.h"
TB_REGISTER_COMPONENT(Xitieshi)
float Xitieshi::COINFLYSPEED = 1;
void Xitieshi::Reflect(engine::TypeBuilder<Xitieshi>&) {}
void Xitieshi::Start() {}
