/*
 * Turns trigger contacts of the local player's character into one hide or show message. An entry
 * or exit passes the per-character count, then Tell broadcasts it, updates the character and
 * starts the rustle, which After timers calm again.
 */
#include "arena/Grass.h"

#include "arena/Arena.h"
#include "character/Person.h"
#include "engine/Animator.h"
#include "engine/Physics.h"
#include "engine/World.h"
#include "session/ConnectionCenter.h"
#include "session/Records.h"

namespace {

/// The local player's character that owns the collider, or null.
Person* LocalPerson(engine::Collider& other) {
  Person* p = other.gameObject()->GetComponentInParent<Person>();
  // Other players' characters are ignored here, so a client relays only its own entries and exits.
  return p && p->SELF() ? p : nullptr;
}

}  // namespace

void Grass::SetAnimalSpeed(float speed) {
  for (int i = 0; i < transform()->childCount(); ++i)
    for (auto* anim : transform()->GetChild(i)->gameObject()->GetComponents<engine::Animator>()) anim->speed = speed;
}

void Grass::Start() { SetAnimalSpeed(kRestSpeed); }

void Grass::OnTriggerEnter(engine::Collider& other) {
  Person* p = LocalPerson(other);
  if (!p) return;
  // With two overlapping volumes the first entry finds 0 and tells, the second finds 1 and stays
  // silent; of the exits, only the one that brings the count back to 0 tells.
  if (_multy && _inGrassDic[p->UID()]++ > 0) return;
  Tell(p, true);
}

void Grass::OnTriggerExit(engine::Collider& other) {
  Person* p = LocalPerson(other);
  if (!p) return;
  if (_multy) {
    auto it = _inGrassDic.find(p->UID());
    if (it == _inGrassDic.end() || --it->second > 0) return;
    _inGrassDic.erase(it);
  }
  Tell(p, false);
}

void Grass::Tell(Person* p, bool in) {
  const std::string& name = gameObject()->name;
  STUBUFF record(static_cast<int>(STUBUFFENUM::GrassHide), in ? 1.0f : 0.0f, 0, 0, 0, name, "", "",
                 static_cast<float>(engine::Time::time()));
  ConnectionCenter::Broadcast(p->UID(), record.GetString());
  p->InGrass(in, name);
  Rustle();
}

void Grass::Rustle() {
  SetAnimalSpeed(2.5f);
  // The timers run up to 1.5 s later, when the patch may be gone, so they hold a handle instead of
  // this.
  engine::Ref<Grass> self(this);
  static constexpr struct {
    float after, speed;
  } kSteps[] = {{0.5f, 2}, {1, 1}, {1.5f, kRestSpeed}};
  for (auto step : kSteps)
    arena::After(step.after, [self, speed = step.speed] {
      if (Grass* g = self.get()) g->SetAnimalSpeed(speed);
    });
}

void Grass::Reflect(engine::TypeBuilder<Grass>& t) { t.Field("_multy", &Grass::_multy); }
TB_REGISTER_COMPONENT(Grass)
