/*
 * Applies a snowball's hit on the local side first, showing the effect and slowing the victim,
 * then relays a buff record and an item record and destroys the holder.
 */
#include "items/Xueqiu.h"

#include "character/Person.h"
#include "items/ItemRelay.h"
#include "items/SlowPerson.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(Xueqiu)

void Xueqiu::Reflect(engine::TypeBuilder<Xueqiu>& t) {
  ReflectProjectile(t);
  t.Field("_slowPercent", &Xueqiu::_slowPercent).Field("_slowTime", &Xueqiu::_slowTime);
}

void Xueqiu::Hit(Person* victim) {
  engine::Ref<engine::GameObject> effect = ShowFor(victim, _hitEffect, _slowTime);
  // The callback keeps a Ref to the effect, so an effect that has already gone is skipped.
  SlowPerson::RefreshOrAdd(victim, _slowPercent, _slowTime, [effect] {
    if (effect) engine::Destroy(effect.get());
  });
  ItemRelay::Send(victim->_uid, STUBUFF(static_cast<int>(STUBUFFENUM::SlowPerson), _slowPercent, _slowTime, 0, 0, "",
                                        EffectName(_hitEffect), "", ItemRelay::Clock())
                                    .GetString());
  ItemRelay::Send(victim->_uid, STUITEM(_uuid, 1, "", 0, ItemRelay::Clock()).GetString());
  DestroyHolder();
}
