/*
 * Snaps stick input to fixed directions and forwards it to the local player's character, which
 * Self looks up while its handle is empty.
 */
#include "character/ControlManager.h"

#include <cmath>

#include "character/Person.h"
#include "room/Room.h"

ControlManager* ControlManager::_instance = nullptr;

engine::Vector2 ControlManager::SnapDirection(float x, float y) {
  float length = std::sqrt(x * x + y * y);
  // The angle is measured from +y and loses the side, which s restores: (1, 1) gives 45 degrees
  // and so (1, 1). A centred stick counts as 0 degrees, which gives (0, 1). The results are not
  // unit vectors.
  float a = length > 1e-6f ? std::acos(engine::Clamp(y / length, -1, 1)) * engine::kRad2Deg : 0;
  float s = x > 0 ? 1.0f : -1.0f;
  if (a < 11.25f) return {0, 1};
  if (a < 33.75f) return {0.42f * s, 1};
  if (a < 56.25f) return {s, 1};
  if (a < 78.75f) return {2.4f * s, 1};
  if (a < 101.25f) return {s, 0};
  if (a < 123.75f) return {2.4f * s, -1};
  if (a < 146.25f) return {s, -1};
  if (a <= 168.75f) return {0.42f * s, -1};
  return {0, -1};
}

void ControlManager::SetControl(float x, float y) {
  Person* self = Self();
  if (!self) return;
  engine::Vector2 d = SnapDirection(x, y);
  self->SetSelfControl(d.x, d.y);
}

void ControlManager::SetCancleControl() {
  if (Person* self = Self()) self->SetSelfCancelControl();
}

void ControlManager::Start() { _instance = this; }

void ControlManager::OnDestroy() {
  // A newer manager may have taken over already; its pointer must survive.
  if (_instance == this) _instance = nullptr;
}

Person* ControlManager::Self() {
  if (!_self)
    if (Room* room = Room::Instance()) _self = dynamic_cast<Person*>(room->Self());
  return _self.get();
}

TB_REGISTER_COMPONENT(ControlManager)
