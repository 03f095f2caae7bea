/*
 * Sets the glue speed shared by all characters and keeps one marker effect above each character
 * inside the glue. Entering creates the marker, Update moves it along, and leaving passes it to a
 * queue that timers empty. The item ends itself after _stopTime, and OnDestroy removes the markers
 * still present.
 */
#include "items/Jiaoshui.h"

#include "character/Person.h"
#include "engine/Template.h"
#include "items/ItemRelay.h"
#include "items/ItemTime.h"
#include "match/SkillSystem.h"

TB_REGISTER_COMPONENT(Jiaoshui)

namespace {
constexpr engine::Vector3 kLift{0, 0.2f, 0};
constexpr float kLinger = 2;
}  // namespace

void Jiaoshui::Reflect(engine::TypeBuilder<Jiaoshui>& t) {
  t.Field("_stopTime", &Jiaoshui::_stopTime).Field("_glussSpeed", &Jiaoshui::_glussSpeed).Field("_buffEffect", &Jiaoshui::_buffEffect);
}

void Jiaoshui::Start() {
  if (Valid()) Person::GLUSSPEED(_glussSpeed);
}

void Jiaoshui::FixedUpdate() {
  if (Valid()) LiveFor(_time, _stopTime);
}

void Jiaoshui::Update() {
  // Both references are tested, since either the character or its effect may be gone already.
  for (auto& [uid, entry] : _effects)
    if (entry.first && entry.second) entry.second->transform()->SetPosition(entry.first->transform()->position() + kLift);
}

void Jiaoshui::OnTriggerEnter(engine::Collider& other) {
  Person* p = ItemRelay::AnyPerson(other);
  const engine::Template* fx = _buffEffect.get();
  SkillSystem* ss = SkillSystem::Instance();
  // The uid check keeps one marker per character, even if several of its colliders enter.
  if (!Valid() || !p || !fx || !ss || _effects.count(p->_uid)) return;
  engine::GameObject* obj = engine::Instantiate(*fx, ss->transform());
  if (!obj) return;
  obj->transform()->SetRotation(engine::Quaternion::Euler(0, 180, 0));
  obj->transform()->SetPosition(p->transform()->position() + kLift);
  _effects[p->_uid] = {p, obj};
}

void Jiaoshui::OnTriggerExit(engine::Collider& other) {
  Person* p = ItemRelay::AnyPerson(other);
  if (!p) return;
  auto it = _effects.find(p->_uid);
  if (it == _effects.end()) return;
  // Out of _effects, the marker stays where it was, as Update no longer moves it; a character
  // coming back gets a new one.
  _leaving.push_back(it->second.second);
  _effects.erase(it);
  engine::Ref<Jiaoshui> self = this;
  // Each exit adds one entry and one timer with the same delay, so the front entry is the oldest
  // one due. The reference covers glue destroyed before the timer fires.
  ItemTime::After(kLinger, [self] {
    if (!self || self->_leaving.empty()) return;
    if (auto& fx = self->_leaving.front()) engine::Destroy(fx.get());
    self->_leaving.pop_front();
  });
}

void Jiaoshui::OnDestroy() {
  // Markers are created under the skill system's transform, so they do not disappear with this
  // object.
  for (auto& [uid, entry] : _effects)
    if (entry.second) engine::Destroy(entry.second.get());
  for (auto& fx : _leaving)
    if (fx) engine::Destroy(fx.get());
  _effects.clear();
  _leaving.clear();
  ItemScript::OnDestroy();
}
