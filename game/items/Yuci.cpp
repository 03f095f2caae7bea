/*
 * Handles a fishbone's hit: the victim takes the damage here and the same damage and direction are
 * relayed as a Hit buff. The holder is not destroyed, so the flight can go on to further
 * characters.
 */
#include "items/Yuci.h"

#include "character/Person.h"
#include "items/ItemRelay.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(Yuci)

namespace {
constexpr float kEffectSeconds = 2;
}

void Yuci::Reflect(engine::TypeBuilder<Yuci>& t) {
  ReflectProjectile(t);
  t.Field("_beaten", &Yuci::_beaten).Field("_hurtNum", &Yuci::_hurtNum);
}

void Yuci::Hit(Person* victim) {
  engine::Vector3 dir = Flat();
  ShowFor(victim, _beaten, kEffectSeconds);
  victim->BeHite(gameObject(), _hurtNum, dir);
  ItemRelay::Send(victim->_uid, STUBUFF(static_cast<int>(STUBUFFENUM::Hit), 0, static_cast<float>(_hurtNum), dir.x,
                                        dir.z, victim->_uid, EffectName(_beaten), "", ItemRelay::Clock())
                                    .GetString());
}
