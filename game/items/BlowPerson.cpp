#include "items/BlowPerson.h"
TB_REGISTER_COMPONENT(BlowPerson)
void BlowPerson::Init(engine::Vector3, float, float, std::function<void()>) {}
void BlowPerson::Step(float) {}
void BlowPerson::Undo() {}
void BlowPerson::SetBodySpeed(float) {}
