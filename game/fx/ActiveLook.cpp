/*
 * Keeps a camera rig over the player's character and zooms by how far the other watched characters
 * are spread. Once Ready has run, Update calls Framing at intervals to set a target distance and
 * Zoom to step the camera towards it, then moves the rig.
 */
#include "fx/ActiveLook.h"

#include <algorithm>
#include <cmath>

#include "character/Person.h"
#include "engine/Camera.h"
#include "engine/World.h"
#include "room/Room.h"

namespace {
constexpr engine::Vector3 kAbove{0, 1, 0};  // the rig sits this far above the character's feet
constexpr float kNear = 10;                 // camera distance the target adds to
constexpr float kDeadBand = 0.1f;
constexpr float kWide = 7, kDeep = 6;       // distance per unit of sideways, of depthwise spread
}  // namespace

void ActiveLook::Reflect(engine::TypeBuilder<ActiveLook>& t) {
  t.Field("_camera", &ActiveLook::_camera).Method("Ready", static_cast<void (ActiveLook::*)()>(&ActiveLook::Ready));
}
TB_REGISTER_COMPONENT(ActiveLook)

void ActiveLook::Ready(Person* self_2) {
  _ready = true;
  _self = self_2;
  Framing();
}

void ActiveLook::Ready() {
  Room* room = Room::Instance();
  Ready(room ? dynamic_cast<Person*>(room->Self()) : nullptr);
}

void ActiveLook::Framing() {
  Room* room = Room::Instance();
  if (!room) return;
  Person* self = _self.get();
  // Without a character the rig's own position is the centre: kAbove is taken off and added back.
  const engine::Vector3 c = (self ? self->transform()->position() : transform()->position() - kAbove) + kAbove;
  float t = 0, u = 0;
  bool any = false;
  for (auto& [uid, record] : room->_personDic) {
    Person* p = dynamic_cast<Person*>(record.script.get());
    if (!p || p == self || p->DEAD() || !p->ISLOOKED()) continue;
    const engine::Vector3 at = p->transform()->position();
    t = std::max(t, std::fabs(at.x - c.x));
    u = std::max(u, std::fabs(at.z - c.z));
    any = true;
  }
  // With nobody to frame, the last target stays.
  if (!any) return;
  engine::Camera* main = engine::Camera::main();
  const float a = main ? main->aspect() : 16.0f / 9.0f;
  // At aspect 16:9, t = 8 and u = 4 compare 8 with 7.11, so width decides: 8 * 7 = 56. With t = 7
  // depth decides: 4 * 6 = 24.
  _cameraTargetSize = t > u * a ? t * kWide : u * kDeep;
}

void ActiveLook::Zoom(float dt) {
  engine::Transform* cam = _camera.get();
  if (!cam) return;
  engine::Vector3 p = cam->localPosition();
  if (_cameraTargetSize + kNear > -_max) {
    // The camera sits at negative z, so farther means smaller: a target of 56 gives -66. Within
    // kDeadBand of that the camera is left alone.
    const float wanted = -kNear - _cameraTargetSize;
    if (p.z < wanted - kDeadBand) p.z += _cameraScareSpeed * dt;
    else if (p.z > wanted + kDeadBand) p.z -= _cameraScareSpeed * dt;
    cam->SetLocalPosition(p);
  }
  // _min is the far limit and _max the near one; passing either also resets x and y to 0.
  if (p.z < _min) cam->SetLocalPosition({0, 0, _min});
  else if (p.z > _max) cam->SetLocalPosition({0, 0, _max});
}

void ActiveLook::Update() {
  if (_ready) {
    // After a reset the counter takes kFramingInterval updates to reach 0 and frames on the one
    // after.
    if (--_perMathf < 0) {
      _perMathf = kFramingInterval;
      Framing();
    }
    Zoom(engine::Time::deltaTime());
  }
  // When the character is dead the rig stays where it was.
  if (Person* self = _self.get(); self && !self->DEAD()) transform()->SetPosition(self->transform()->position() + kAbove);
}
