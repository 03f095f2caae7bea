#include "items/StopPerson.h"
TB_REGISTER_COMPONENT(StopPerson)
void StopPerson::Init(engine::GameObject*, float, float, std::function<void()>) {}
void StopPerson::ReFresh() {}
void StopPerson::Step(float) {}
void StopPerson::Undo() {}
void StopPerson::Unflatten() {}
