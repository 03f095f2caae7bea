#include "fx/ActiveLook.h"

#include <algorithm>
#include <cmath>

#include "arena/GroundManager.h"
#include "character/Person.h"
#include "engine/Camera.h"
#include "engine/World.h"
#include "room/Room.h"

namespace {
constexpr engine::Vector3 kAbove{0, 1, 0};  // the rig sits this far above the character's feet
constexpr float kNear = 10;                 // camera distance the target adds to
constexpr float kDeadBand = 0.1f;
constexpr float kWide = 7, kDeep = 6;       // distance per unit of sideways, of depthwise spread
constexpr int kCentringSteps = 3;          // corrections per frame; the slide starts from the last one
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

void ActiveLook::FrameArena() {
  engine::Transform* cam = _camera.get();
  engine::Camera* view = cam ? cam->gameObject()->GetComponent<engine::Camera>() : nullptr;
  GroundManager* arena = GroundManager::Instance();
  if (!view || !arena) return;
  const float z = cam->localPosition().z;
  if (_arenaWeight <= 0) {
    // Back behind the player: once, so the hit shake keeps the camera to itself afterwards.
    if (_slid) cam->SetLocalPosition({0, 0, z});
    _slid = false;
    return;
  }
  _slid = true;
  // The projection is nearly linear in the slide: move by the error of the tiles' projected
  // extent, measured in world units at their depth, a few times.
  const float halfHeight = std::tan(view->fieldOfView * 0.5f * engine::kDeg2Rad), aspect = view->aspect();
  for (int step = 0; step < kCentringSteps; ++step) {
    cam->SetLocalPosition({_arenaOffset.x, _arenaOffset.y, z});
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f}, depth = 0;
    int seen = 0;
    for (const auto& tile : arena->_posIndexList) {
      if (!tile) continue;
      const engine::Vector3 v = view->WorldToViewportPoint(tile->position());
      if (v.z <= 0) continue;
      lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x);
      lo[1] = std::min(lo[1], v.y), hi[1] = std::max(hi[1], v.y);
      depth += v.z;
      ++seen;
    }
    if (seen == 0) break;
    depth /= static_cast<float>(seen);
    _arenaOffset.x += ((lo[0] + hi[0]) * 0.5f - 0.5f) * 2 * depth * halfHeight * aspect;
    _arenaOffset.y += ((lo[1] + hi[1]) * 0.5f - 0.5f) * 2 * depth * halfHeight;
  }
  // Smoothstep: the slide starts and ends gently.
  const float w = _arenaWeight * _arenaWeight * (3 - 2 * _arenaWeight);
  cam->SetLocalPosition({_arenaOffset.x * w, _arenaOffset.y * w, z});
}

void ActiveLook::Update() {
  // Until the release the whole arena is framed: from the farthest distance, in the middle.
  const Room* room = Room::Instance();
  const bool intro = room && !room->_gameStart && GroundManager::Instance();
  if (_ready) {
    if (--_perMathf < 0) {
      _perMathf = kFramingInterval;
      Framing();
    }
  }
  if (intro) _cameraTargetSize = std::max(_cameraTargetSize, -_min - kNear);
  if (_ready || intro) Zoom(engine::Time::deltaTime());
  if (Person* self = _self.get(); self && !self->DEAD()) transform()->SetPosition(self->transform()->position() + kAbove);
  const float dt = engine::Time::deltaTime();
  _arenaWeight = std::clamp(_arenaWeight + (intro ? dt / kArenaIn : -dt / kArenaOut), 0.0f, 1.0f);
  FrameArena();
}
