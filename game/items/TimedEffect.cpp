#include "items/TimedEffect.h"

void TimedEffect::FixedUpdate() {}
void TimedEffect::OnDestroy() {}
void TimedEffect::Begin(float, std::function<void()>) {}
void TimedEffect::End() {}
