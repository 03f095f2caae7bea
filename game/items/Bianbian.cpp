/*
 * Handles the hit of a thrown item that knocks its victim back and makes it drop copper. Hit
 * applies the blow locally, sends it through ItemRelay, shows the effect and drops the heaps.
 */
#include "items/Bianbian.h"

#include "character/Person.h"
#include "items/ItemRelay.h"
#include "match/ToolManager.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(Bianbian)

namespace {
constexpr float kEffectSeconds = 2;
}

void Bianbian::Reflect(engine::TypeBuilder<Bianbian>& t) {
  ReflectProjectile(t);
  t.Field("_copperPrefab", &Bianbian::_copperPrefab)
      .Field("_silverPrefab", &Bianbian::_silverPrefab)
      .Field("_goldPrefab", &Bianbian::_goldPrefab);
}

void Bianbian::Hit(Person* victim) {
  engine::Vector3 dir = Flat();
  victim->BeHite(gameObject(), 1, dir);
  ItemRelay::Send(victim->_uid, STUBUFF(static_cast<int>(STUBUFFENUM::Hit), 0, 1, dir.x, dir.z, victim->_uid,
                                        EffectName(_hitEffect), _uuid, ItemRelay::Clock())
                                    .GetString());
  ShowFor(victim, _hitEffect, kEffectSeconds);
  engine::Transform* t = victim->transform();
  engine::Vector3 at = t->position();
  // The heaps land one unit behind, left and right of the victim, none in front. For a victim at
  // the origin facing +z they are at (0, 0, -1), (-1, 0, 0) and (1, 0, 0).
  for (engine::Vector3 point : {at - t->forward(), at - t->right(), at + t->right()})
    ItemRelay::DropHeap(victim, point, ToolManager::COPPERNUM);
  DestroyHolder();
}
