/*
 * Runs one arena tile as a small state machine. SetInfo stores a state and its parameter array; a
 * drop or restore takes effect at once, while FixedUpdate carries out conveyor and waypoint motion
 * step by step and parks a tile that has fallen far enough. Delayed changes run on arena timers
 * whose nonzero ids also answer Broken, Dropping and Travelling, so their callbacks clear the id
 * before going on. The list of characters on the tile decides whom the motion carries. Restore and
 * Park rely on the pose saved by InitPos.
 */
#include "arena/Ground.h"

#include <algorithm>
#include <cstdlib>

#include "arena/Arena.h"
#include "arena/DropAnimation.h"
#include "arena/GroundManager.h"
#include "character/Person.h"
#include "engine/Animator.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "room/Room.h"

using engine::Vector3;

float Ground::ParamNumber(const GroundParams& params, size_t index) {
  if (index >= params.size()) return 0;
  if (auto* i = std::get_if<int>(&params[index])) return static_cast<float>(*i);
  if (auto* f = std::get_if<float>(&params[index])) return *f;
  return 0;
}

void Ground::Awake() {
  // ConveyorStep takes its speed from index 1 of the array, not from _heroSpeed, so a tile that
  // starts in state 1 needs the array filled here.
  _paramArray = {_face, _heroSpeed};
  ReadName();
}

void Ground::ReadName() {
  const std::string& name = gameObject()->name;
  if (name.rfind("TG_", 0) != 0) return;
  char* end = nullptr;
  long n = std::strtol(name.c_str() + 3, &end, 10);
  // A bare "TG_", trailing text as in "TG_3a", a negative number or one above a million leaves the
  // counts as they were.
  if (end == name.c_str() + 3 || *end != '\0' || n < 0 || n > 1000000) return;
  _times = _initTimes = static_cast<int>(n);
}

void Ground::InitPos(Vector3 pos, engine::Quaternion rotation, Vector3 scale) {
  _oldPos = pos;
  _oldRotation = rotation;
  _oldScare = scale;
}

void Ground::SetInfo(int type, float speed, float modtime, const std::vector<std::string>& poslist, int fixNum) {
  // _stateSaved keeps the moving type because _state turns still during each pause.
  _state = _stateSaved = type;
  _nextposIndex = 0;
  _paramArray = {speed, modtime, poslist, fixNum};
}

void Ground::SetInfo(int type, const GroundParams& paramArray) {
  _state = type;
  _paramArray = paramArray;
  if (type == kConveyor) {
    _face = static_cast<int>(ParamNumber(paramArray, 0));
    _heroSpeed = ParamNumber(paramArray, 1);
    if (transform()->childCount() > 0)
      if (auto* anim = transform()->GetChild(0)->gameObject()->GetComponent<engine::Animator>()) anim->speed = _heroSpeed;
    // The yaw also sets the carrying direction, since ConveyorStep pushes along the tile's forward
    // axis; a face outside 0..3 keeps the present rotation.
    static constexpr float kFaceYaw[] = {-45, -135, 135, 45};
    if (_face >= 0 && _face < 4) transform()->SetLocalRotation(engine::Quaternion::Euler(0, kFaceYaw[_face], 0));
  }
  if (!gameObject()->isDestroying()) MathParam();
}

void Ground::MathParam() {
  if (_state != kDropOrRestore) return;
  // A missing mode reads as 0 and therefore drops the tile.
  if (ParamNumber(_paramArray, 0) != 0) Restore();
  else Drop();
}

void Ground::Restore() {
  if (engine::Transform* anim = transform()->Find("GameObject"))
    if (auto* a = anim->gameObject()->GetComponent<engine::Animator>()) a->SetEnabled(false);
  // A restore ends a drop still under way: the shake and the pending fall.
  if (auto* shake = gameObject()->GetComponent<DropAnimation>()) shake->Stop();
  arena::Cancel(_dropTimer);
  _dropTimer = 0;
  _falling = false;
  gameObject()->SetActive(true);
  transform()->SetLocalPosition(_oldPos);
  transform()->SetLocalRotation(_oldRotation);
  transform()->SetLocalScale(_oldScare);
  auto* body = gameObject()->GetComponent<engine::Rigidbody>();
  if (!body) {
    arena::Fatal("have no Rigidbody");
    return;
  }
  body->isKinematic = true;
  body->velocity = {};
}

void Ground::Drop() {
  auto* shake = gameObject()->GetComponent<DropAnimation>();
  if (!shake) shake = gameObject()->AddComponent<DropAnimation>();
  shake->dropSwitch = true;
  // Without this, a second drop within the delay would leave two timers and shrink the tile twice,
  // to 0.49 of its scale.
  arena::Cancel(_dropTimer);
  engine::Ref<Ground> self(this);
  _dropTimer = arena::After(kDropDelay, [self] {
    Ground* g = self.get();
    if (!g) return;
    g->_dropTimer = 0;
    g->transform()->SetLocalScale(g->transform()->localScale() * kDropScale);
    if (auto* body = g->gameObject()->GetComponent<engine::Rigidbody>()) body->isKinematic = false;
    g->_falling = true;
  });
}

// Adds an entry even for a character already listed, and SetPersonOut removes one entry per call,
// so the two must be paired; a duplicate would be carried twice per step.
void Ground::SetPersonOn(Person* person) { _onList.push_back(person); }

void Ground::CountStep() {
  if (_times < 0 || Broken() || Dropping() || !gameObject()->activeSelf()) return;
  // With "TG_2" two arrivals take the count from 2 to 0; the third makes it -1, rearms it to 2 and
  // breaks the tile.
  if (--_times >= 0) return;
  _times = _initTimes;
  SetInfo(kDropOrRestore, GroundParams{1, 0});
  engine::Ref<Ground> self(this);
  _breakTimer = arena::After(kBreakDropDelay, [self] {
    Ground* g = self.get();
    if (!g) return;
    g->_breakTimer = 0;
    g->SetInfo(kDropOrRestore, GroundParams{0, 0});
  });
}

void Ground::SetPersonOut(Person* person) {
  auto it = std::find(_onList.begin(), _onList.end(), engine::Ref<Person>(person));
  if (it != _onList.end()) _onList.erase(it);
}

void Ground::Park() {
  _falling = false;
  if (auto* body = gameObject()->GetComponent<engine::Rigidbody>()) {
    body->isKinematic = true;
    body->velocity = {};
  }
  // The scale stays reduced here; Restore puts it back.
  transform()->SetLocalPosition(_oldPos - Vector3{0, kGoneDepth, 0});
  transform()->SetLocalRotation(_oldRotation);
  gameObject()->SetActive(false);
}

void Ground::FixedUpdate() {
  if (_falling && transform()->localPosition().y < _oldPos.y - kGoneDepth) Park();
  float dt = engine::Time::deltaTime();
  if ((_state == kMoveOnce || _state == kMoveLoop) && _paramArray.size() >= 3) MoveStep(dt);
  else if (_state == kConveyor && _paramArray.size() >= 2) ConveyorStep(dt);
}

const std::string* Ground::Destination() const {
  if ((_state != kMoveOnce && _state != kMoveLoop) || _paramArray.size() < 3) return nullptr;
  const auto* fields = std::get_if<std::vector<std::string>>(&_paramArray[2]);
  const int i = static_cast<int>(ParamNumber(_paramArray, 3)) + _nextposIndex;
  if (!fields || i < 0 || i >= static_cast<int>(fields->size())) return nullptr;
  return &(*fields)[i];
}

void Ground::MoveStep(float dt) {
  const std::string* to = Destination();
  GroundManager* gm = GroundManager::Instance();
  if (!to || !gm) return;
  const Vector3 target = gm->GetMPos(*to);
  const Vector3 pos = transform()->position();
  const Vector3 step = (target - pos).normalized() * ParamNumber(_paramArray, 0) * dt;
  // Snaps when the distance left after this step is under one step plus 0.05, so the tile cannot
  // overshoot and swing around the waypoint. At speed 5 and dt 0.02 the step is 0.1 and the limit
  // 0.15.
  if (Vector3::Distance(pos + step, target) < step.magnitude() + 0.05f) {
    transform()->SetPosition(target);
    _state = kStill;
    engine::Ref<Ground> self(this);
    _pauseTimer = arena::After(ParamNumber(_paramArray, 1), [self] {
      Ground* g = self.get();
      if (!g) return;
      g->_pauseTimer = 0;
      // The moving state must return before Destination is asked, as it answers null in any other
      // state. With five fields and first field 3, the tile visits fields 3 and 4; index 5 is out
      // of range, so a loop goes back to 3.
      g->_state = g->_stateSaved;
      ++g->_nextposIndex;
      if (!g->Destination()) {  // past the last waypoint
        g->_nextposIndex = 0;
        if (g->_state != kMoveLoop) g->_state = kStill;
      }
    });
    return;
  }
  transform()->SetPosition(pos + step);
  for (auto& ref : _onList)
    if (Person* p = ref.get()) p->transform()->Translate(step);
}

void Ground::ConveyorStep(float dt) {
  Room* room = Room::Instance();
  if (!room || !room->_gameStart || room->_roomEnd) return;
  const Vector3 step = transform()->forward() * ParamNumber(_paramArray, 1) * dt;
  for (auto& ref : _onList)
    if (Person* p = ref.get(); p && p->CanControl()) p->transform()->Translate(step);
}

void Ground::Reflect(engine::TypeBuilder<Ground>& t) {
  t.Field("_state", &Ground::_state).Field("_heroSpeed", &Ground::_heroSpeed).Field("_face", &Ground::_face)
      .Field("_faceProfab", &Ground::_faceProfab);
}
TB_REGISTER_COMPONENT(Ground)
