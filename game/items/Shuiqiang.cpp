/*
 * Shows the cast effect on the owner at Start and keeps the gun for _effectTime. The spray's
 * trigger calls AddPerson for a touched character, which slows it through SlowPerson and relays
 * the slow. OnDestroy removes the cast effect, so it goes however the gun ends.
 */
#include "items/Shuiqiang.h"

#include "character/Person.h"
#include "engine/Log.h"
#include "items/ItemRelay.h"
#include "items/SlowPerson.h"
#include "match/SkillSystem.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(Shuiqiang)

void Shuiqiang::Reflect(engine::TypeBuilder<Shuiqiang>& t) {
  t.Field("_speedSlow", &Shuiqiang::_speedSlow)
      .Field("_slowTime", &Shuiqiang::_slowTime)
      .Field("_effectTime", &Shuiqiang::_effectTime)
      .Field("_castEffect", &Shuiqiang::_castEffect);
}

void Shuiqiang::Start() {
  if (!Valid()) return;
  if (SkillSystem* ss = SkillSystem::Instance()) _cast = ss->CreateEffect(Owner(), _castEffect.get());
}

void Shuiqiang::FixedUpdate() {
  if (Valid()) LiveFor(_curTime, _effectTime);
}

void Shuiqiang::OnDestroy() {
  if (_cast) engine::Destroy(_cast.get());
  ItemScript::OnDestroy();
}

void Shuiqiang::AddPerson(Person* person) {
  if (!Valid() || !person) return;
  engine::Log::Info("AddPerson " + person->gameObject()->name);
  // A repeated touch restarts the running slow instead of stacking: two quick touches at -0.2
  // leave the speed factor lowered by 0.2, not 0.4.
  SlowPerson::RefreshOrAdd(person, _speedSlow, _slowTime, nullptr);
  // Relayed under the slowed character, whose copies slow down the same way.
  ItemRelay::Send(person->_uid, STUBUFF(static_cast<int>(STUBUFFENUM::SlowPerson), _speedSlow, _slowTime, 0, 0, "", "",
                                        "", ItemRelay::Clock())
                                    .GetString());
}
