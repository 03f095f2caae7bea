/*
 * Adds up fixed time steps and destroys the object on the first step that reaches the limit.
 */
#include "fx/TimeDestory.h"

#include "engine/World.h"

void TimeDestory::FixedUpdate() {
  _time += engine::Time::fixedDeltaTime();
  if (_time >= _desTime) engine::Destroy(gameObject());
}

void TimeDestory::Reflect(engine::TypeBuilder<TimeDestory>& t) { t.Field("_desTime", &TimeDestory::_desTime); }
TB_REGISTER_COMPONENT(TimeDestory)
