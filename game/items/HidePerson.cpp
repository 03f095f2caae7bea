#include "items/HidePerson.h"
TB_REGISTER_COMPONENT(HidePerson)
void HidePerson::Init(float, float, std::function<void()>) {}
void HidePerson::Undo() {}
