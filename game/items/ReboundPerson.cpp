#include "items/ReboundPerson.h"
TB_REGISTER_COMPONENT(ReboundPerson)
void ReboundPerson::Init(float, std::function<void()>) {}
void ReboundPerson::Rebound(engine::GameObject*) {}
float ReboundPerson::TurnFor(float) { return 0; }
