/*
 * Steers a robot through runs of direction decisions. ResetPersonType picks the behaviour that
 * Update calls, and before that Update does nothing. A ghost room behaviour chooses a direction
 * and calls StartRun, which clears _isNeedFindWay so that no second plan starts while Run chains
 * its decisions. The last decision sets the flag again, and the next Update plans anew.
 */
#include "character/AI.h"

#include <cmath>

#include "arena/GroundManager.h"
#include "character/Person.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "room/Room.h"

using engine::Vector2;
using engine::Vector3;

TB_REGISTER_COMPONENT(AI)

void AI::Reflect(engine::TypeBuilder<AI>& t) {
  t.Field("_mathPointNum", &AI::_mathPointNum)
      .Method("ResetPersonType", &AI::ResetPersonType)
      .Method("AutoUseTool", &AI::AutoUseTool);
}

void AI::Awake() {
  _script = GetComponent<Person>();
  if (Person* person = _script.get()) person->InitLayer(engine::LayerMask::NameToLayer("AI"));
}

void AI::Update() {
  Person* person = _script.get();
  if (person && person->CanControl() && _updateFun) _updateFun();
}

void AI::ResetPersonType() {
  Room* room = Room::Instance();
  Person* person = _script.get();
  if (room && room->_roomType == ERoomType::whale) {
    _updateFun = [this] { FishPerson(); };
  } else if (person && person->ISGHOST()) {
    _updateFun = [this] { GhostUpdate(); };
  } else {
    _updateFun = [this] { GhostOtherUpdate(); };
  }
}

void AI::StartRun(Vector2 direction) {
  engine::Ref<AI> self(this);
  Run(0, _mathPointNum, direction, [self] {
    if (AI* ai = self.get()) ai->_isNeedFindWay = true;
  });
  _isNeedFindWay = false;
}

void AI::GhostUpdate() {
  if (!_isNeedFindWay) return;
  const std::string target = FindNearlestPerson();
  AutoUseTool();
  Room* room = Room::Instance();
  Person* prey = room && !target.empty() ? room->GetPerson(target) : nullptr;
  // The random direction stays in use when there is no participant to hunt.
  Vector2 direction{engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f)};
  if (prey) {
    const Vector3 to = prey->transform()->position() - transform()->position();
    direction = {to.x, to.z};
  }
  StartRun(direction);
}

void AI::GhostOtherUpdate() {
  if (!_isNeedFindWay) return;
  AutoUseTool();
  FindGhost();
  Person* ghost = _ghostPerson.get();
  // Without a ghost no run starts and _isNeedFindWay stays true, so the next Update tries again.
  if (!ghost) return;
  const Vector3 away = transform()->position() - ghost->transform()->position();
  Vector2 direction{engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f)};
  if (away.magnitude() <= kFleeDistance) direction = {away.x, away.z};
  StartRun(direction);
}

std::string AI::FindNearlestPerson() const {
  const Person* me = _script.get();
  return me ? NearestParticipant(*me) : std::string();
}

std::string AI::NearestParticipant(const Person& from) {
  Room* room = Room::Instance();
  if (!room) return {};
  const Vector3 at = from.transform()->position();
  std::string nearest;
  // Also the search limit: a participant 999 units away or farther is not picked.
  float best = 999;
  for (const auto& [uid, info] : room->_personDic) {
    Person* other = info.script.get();
    if (uid == from.UID() || !other || other->DEAD() || !info.obj) continue;
    const float d = (info.obj->transform()->position() - at).magnitude();
    if (d < best) {
      best = d;
      nearest = uid;
    }
  }
  return nearest;
}

void AI::FindGhost() {
  Room* room = Room::Instance();
  if (!room) return;
  Person* ghost = _ghostPerson.get();
  // The cached character is kept while its uid matches, and looked up again once the room names
  // another ghost.
  if (ghost && ghost->UID() == room->_ghostId) return;
  _ghostPerson = room->GetPerson(room->_ghostId);
}

void AI::AutoUseTool() {
  Person* person = _script.get();
  if (!person) return;
  const int slot = person->HaveTool();
  if (slot <= 0) return;
  engine::Log::Info("AutoUseTool " + std::to_string(slot));
  person->UseItem(slot);
}

void AI::Run(int step, int steps, Vector2 direction, std::function<void()> whenDone) {
  Person* person = _script.get();
  if (!person) return;
  const Vector2 d = FindNextPos(direction);
  engine::Ref<AI> self(this);
  // The steered direction d is passed on, not the one first asked for, so a turn around a hole
  // bends the rest of the run. With 15 steps, the decisions are numbered 0 to 14 and the callback
  // of number 14 calls whenDone.
  person->SetAISelfControl(d.x, d.y, [self, step, steps, d, whenDone] {
    AI* ai = self.get();
    if (!ai) return;
    if (step + 1 < steps) ai->Run(step + 1, steps, d, whenDone);
    else if (whenDone) whenDone();
  });
}

Vector2 AI::FindNextPos(Vector2 direction) const { return Steer(transform()->position(), direction); }

Vector2 AI::Steer(Vector3 from, Vector2 direction) {
  static constexpr float kTurns[] = {0, 45, -45, -90, 90, -135, 135};
  for (float turn : kTurns) {
    // For direction (0, 1), the 45 degree turn gives about (-0.71, 0.71), so the probe lies 1.06
    // units to -x and 1.06 to +z of the character.
    const Vector2 n = Rotate(direction, turn).normalized();
    Vector3 hit;
    const Vector3 probe = from + Vector3{n.x, 0, n.y} * kProbeDistance;
    if (GroundManager::CheckPoint(probe, hit) && hit.y < GroundManager::GROUNDHEIGHT + kStepHeight)
      return turn == 0 ? direction : n;
  }
  // The way back is the last resort and is not probed for ground.
  return {-direction.x, -direction.y};
}

Vector2 AI::Rotate(Vector2 v, float degrees) {
  const float a = degrees * 0.017453292f;
  return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)};
}
