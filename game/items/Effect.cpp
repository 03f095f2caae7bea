#include "items/Effect.h"
TB_REGISTER_COMPONENT(Effect)
void Effect::OnDestroy() {}
