/*
 * Runs the trap from the first touch to its removal. A touch counts the catch on the victim, moves
 * the trap onto it, holds it through StopPerson and relays the hold. The trap's own collider
 * doubles as its armed flag, and the callback given to the hold destroys the holder.
 */
#include "items/BuShouJia.h"

#include "character/Person.h"
#include "engine/Animator.h"
#include "engine/Physics.h"
#include "items/ItemRelay.h"
#include "items/StopPerson.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(BuShouJia)

namespace {
constexpr float kFishScale = 1.5f;
}

void BuShouJia::Reflect(engine::TypeBuilder<BuShouJia>& t) {
  t.Field("_stopTime", &BuShouJia::_stopTime).Field("_collider", &BuShouJia::_collider);
}

engine::GameObject* BuShouJia::NamedObject() const {
  engine::Transform* parent = transform()->parent();
  return parent ? parent->gameObject() : gameObject();
}

void BuShouJia::OnTriggerEnter(engine::Collider& other) {
  engine::Collider* own = _collider ? _collider.get() : GetComponent<engine::Collider>();
  if (!own || !own->enabled()) return;
  Person* victim = ItemRelay::ControlledPerson(other);
  if (!victim) return;
  ++victim->_beCatch;
  if (victim->_reverse) ++victim->_reCatchNum;
  if (victim->_isBlind) ++victim->_blindCatchNum;
  // Disarmed before the hold starts, so the next character to enter fails the enabled check above.
  own->SetEnabled(false);
  if (auto* ani = gameObject()->GetComponentInParent<engine::Animator>()) ani->SetInteger("state", 1);
  engine::Vector3 at = victim->transform()->position();
  transform()->SetPosition(at);
  if (engine::Transform* fx = transform()->Find("Effect")) fx->gameObject()->SetActive(true);
  if (victim->_haveFish) transform()->SetLocalScale(engine::Vector3::one() * kFishScale);
  // The trap may be gone before the hold ends, so the callback tests a Ref instead of using this.
  engine::Ref<BuShouJia> self = this;
  StopPerson::Hold(victim->gameObject(), _stopTime, 0, [self] {
    if (self) self->DestroyHolder();
  });
  if (auto* sphere = GetComponent<engine::SphereCollider>()) engine::Destroy(sphere);
  ItemRelay::Send(victim->_uid, STUBUFF(static_cast<int>(STUBUFFENUM::StopPerson), _stopTime, 0, 0, 0, "", "", "",
                                        ItemRelay::Clock())
                                    .GetString());
  // The hold is relayed in either case, but without a registered uuid there is no item for this
  // record to name.
  if (Valid()) ItemRelay::Send(victim->_uid, STUITEM(_uuid, 1, "", 0, ItemRelay::Clock()).GetString());
}
