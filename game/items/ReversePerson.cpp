#include "items/ReversePerson.h"
TB_REGISTER_COMPONENT(ReversePerson)
void ReversePerson::Init(Person*, float, std::function<void()>) {}
void ReversePerson::ReFresh() {}
void ReversePerson::Undo() {}
