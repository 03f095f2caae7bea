/*
 * Lives for _stopTime and blows victims along the holder's forward direction. Start replaces a
 * glove that is already out; OnTriggerEnter checks the victim's uid against the owner's and the
 * list of those struck, then shows the effect, starts a BlowPerson and relays the blow.
 */
#include "items/Shoutao.h"

#include <algorithm>

#include "character/Person.h"
#include "items/BlowPerson.h"
#include "items/ItemRelay.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(Shoutao)

namespace {
// The holder of the glove that is out.
engine::Ref<engine::GameObject> gCurrent;
}  // namespace

void Shoutao::Reflect(engine::TypeBuilder<Shoutao>& t) {
  t.Field("_moveTime", &Shoutao::_moveTime)
      .Field("_stopTime", &Shoutao::_stopTime)
      .Field("_blowDistance", &Shoutao::_blowDistance)
      .Field("_hitEffect", &Shoutao::_hitEffect);
}

void Shoutao::Start() {
  if (!Valid()) return;
  engine::GameObject* holder = Holder()->gameObject();
  // A second glove destroys the first one's holder; the comparison keeps a glove from destroying
  // its own.
  if (gCurrent && gCurrent.get() != holder) engine::Destroy(gCurrent.get());
  gCurrent = holder;
}

void Shoutao::FixedUpdate() {
  if (Valid()) LiveFor(_time, _stopTime);
}

void Shoutao::OnTriggerEnter(engine::Collider& other) {
  if (!Valid()) return;
  Person* victim = ItemRelay::ControlledPerson(other);
  if (!victim || victim->_uid == _uid) return;
  if (std::find(_touchList.begin(), _touchList.end(), victim->_uid) != _touchList.end()) return;
  // Recorded before the blow starts, so a victim that leaves the trigger and enters again is not
  // struck twice.
  _touchList.push_back(victim->_uid);
  engine::Vector3 f = Holder()->forward();
  engine::Ref<engine::GameObject> effect = ShowFor(victim, _hitEffect, _moveTime + 1);
  BlowPerson* blow = victim->GetComponent<BlowPerson>();
  if (!blow) blow = victim->gameObject()->AddComponent<BlowPerson>();
  // The effect may already be gone when the callback runs, hence the Ref and its check.
  blow->Init(f, _blowDistance, _moveTime, [effect] {
    if (effect) engine::Destroy(effect.get());
  });
  // Relayed under the struck character, whose copies show the same effect.
  ItemRelay::Send(victim->_uid, STUBUFF(static_cast<int>(STUBUFFENUM::BlowPerson), f.x, f.z, _blowDistance, _moveTime,
                                        "", EffectName(_hitEffect), "", ItemRelay::Clock())
                                    .GetString());
}
