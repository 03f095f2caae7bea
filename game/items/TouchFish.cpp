#include "items/TouchFish.h"
TB_REGISTER_COMPONENT(TouchFish)
void TouchFish::Reflect(engine::TypeBuilder<TouchFish>&) {}
void TouchFish::SetCatchedPerson(Person*) {}
void TouchFish::OnTriggerEnter(engine::Collider&) {}
void TouchFish::OnTriggerExit(engine::Collider&) {}
