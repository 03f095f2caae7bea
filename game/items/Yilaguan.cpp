/*
 * Rolls a can along its holder's facing and settles what it meets. Start places it and either
 * starts the roll or leaves that to StartPull; FixedUpdate moves it while _pull is set, and
 * OnTriggerEnter kills a character or turns the can back. The sign of _direct is shared by all of
 * this.
 */
#include "items/Yilaguan.h"

#include "arena/ReboundWall.h"
#include "character/Person.h"
#include "engine/Animator.h"
#include "engine/Physics.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "items/ItemRelay.h"
#include "items/ReboundPerson.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(Yilaguan)

void Yilaguan::Reflect(engine::TypeBuilder<Yilaguan>& t) {
  t.Field("_stopTime", &Yilaguan::_stopTime)
      .Field("_moveSpeed", &Yilaguan::_moveSpeed)
      .Field("_direct", &Yilaguan::_direct)
      .Method("StartPull", &Yilaguan::StartPull);
}

void Yilaguan::Start() {
  Person* owner = Owner();
  if (!Valid() || !owner) return;
  engine::Transform* o = owner->transform();
  Holder()->SetPosition(o->position() + o->forward() * 2.0f);
  Holder()->SetRotation(o->rotation());
  // Without an animation to start it, the can rolls at once.
  if (!GetComponent<engine::Animator>()) StartPull();
}

void Yilaguan::StartPull() { _pull = true; }

int Yilaguan::ChangeDirect() {
  // The state comes from the sign before it flips: with _direct at 1 the state is 1 and _direct
  // becomes -1; the next turn gives 2 and restores 1.
  int state = _direct > 0 ? 1 : 2;
  if (auto* ani = GetComponent<engine::Animator>()) ani->SetInteger("state", state);
  _direct = -_direct;
  return state;
}

void Yilaguan::FixedUpdate() {
  // Waiting for StartPull does not use up _stopTime, because LiveFor is not reached until the can
  // rolls.
  if (!Valid() || !_pull) return;
  float dt = engine::Time::deltaTime();
  Holder()->Translate(Holder()->forward() * (dt * _moveSpeed * _direct));
  LiveFor(_time, _stopTime);
}

void Yilaguan::OnTriggerEnter(engine::Collider& other) {
  if (!Valid() || Holder()->gameObject()->isDestroying()) return;
  engine::GameObject* go = other.gameObject();
  if (Person* victim = ItemRelay::ControlledPerson(other)) {
    if (victim->GetComponent<ReboundPerson>()) {
      int state = ChangeDirect();
      ItemRelay::Send(_uid, STUITEM(_uuid, 2, "", state, ItemRelay::Clock()).GetString());
      SendState(_uid);
      return;
    }
    // Facing times _direct is the rolling direction, so a can that was turned back pushes its
    // victim the other way.
    engine::Vector3 f = Holder()->forward() * _direct;
    victim->SetDead(2, f);
    // The local player's own death relays its record; a robot's is relayed here.
    if (!victim->_isSelf) ItemRelay::Send(victim->_uid, STUDEAD(2, f.x, f.z, ItemRelay::Clock()).GetString());
  } else if (go && go->layer == engine::LayerMask::NameToLayer("SCENEOBJ") && go->GetComponentInParent<ReboundWall>()) {
    ChangeDirect();
  }
}
