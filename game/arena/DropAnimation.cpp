/*
 * Moves the tile along world y on every fixed step while dropSwitch is set, which Ground::Drop
 * does; Stop clears the switch and the clock for the next shake. At 1.2 units per second an eighth
 * of a second moves it about 0.15 units.
 */
#include "arena/DropAnimation.h"

#include "engine/World.h"

void DropAnimation::Awake() {
  myself = transform();
  myInitialPos = transform()->position();
  myPosY = myInitialPos.y;
}

void DropAnimation::Stop() {
  dropSwitch = false;
  mytime = 0;
  myPosY = myInitialPos.y;
}

void DropAnimation::FixedUpdate() {
  engine::Transform* t = myself.get();
  if (!dropSwitch || !t) return;
  const float dt = engine::Time::deltaTime();
  if (mytime > 1) {
    Stop();
    return;
  }
  // Down in the first eighth of each quarter second, up in the second.
  const bool down = (mytime <= 0.125f) || (mytime > 0.25f && mytime <= 0.375f) || (mytime > 0.5f && mytime <= 0.625f) ||
                    (mytime > 0.75f && mytime <= 0.875f);
  myPosY += down ? -shakeRange * dt : shakeRange * dt;
  // The height comes from myPosY, not from the transform, and x and z are pinned to the position
  // read in Awake.
  t->SetPosition({myInitialPos.x, myPosY, myInitialPos.z});
  mytime += dt;
}

void DropAnimation::Reflect(engine::TypeBuilder<DropAnimation>& t) { t.Field("shakeRange", &DropAnimation::shakeRange); }
TB_REGISTER_COMPONENT(DropAnimation)
