#include "items/SlowPerson.h"
TB_REGISTER_COMPONENT(SlowPerson)
void SlowPerson::Init(Person*, float, float, std::function<void()>) {}
void SlowPerson::Undo() {}
