#include "items/FlytoPerson.h"
TB_REGISTER_COMPONENT(FlytoPerson)
void FlytoPerson::Init(engine::GameObject*, float, std::function<void()>) {}
void FlytoPerson::FixedUpdate() {}
