#include "arena/DropAnimation.h"

void DropAnimation::Begin() { dropSwitch = true; }
void DropAnimation::Awake() {}
void DropAnimation::FixedUpdate() {}
void DropAnimation::Reflect(engine::TypeBuilder<DropAnimation>& t) { t.Field("shakeRange", &DropAnimation::shakeRange); }
TB_REGISTER_COMPONENT(DropAnimation)
