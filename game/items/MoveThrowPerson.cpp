#include "items/MoveThrowPerson.h"
TB_REGISTER_COMPONENT(MoveThrowPerson)
void MoveThrowPerson::Init(int, float, std::function<void()>) {}
void MoveThrowPerson::Start() {}
void MoveThrowPerson::Step(float) {}
