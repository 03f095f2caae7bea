#include "session/LoginAniWait.h"

#include "engine/World.h"
#include "session/ConnectionCenter.h"

TB_REGISTER_COMPONENT(LoginAniWait)

void LoginAniWait::FixedUpdate() {
  if (!_start) return;
  _startTime += engine::Time::deltaTime();
  // 100 steps of 0.02 s sum to a hair under 2 in floats; the tolerance keeps it at 100 steps.
  if (_startTime < kWait - 1e-4f) return;
  _start = false;
  if (ConnectionCenter* center = ConnectionCenter::Instance()) center->LoginOver();
}
