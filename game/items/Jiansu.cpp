/*
 * Applies SlowPerson and a buff effect to each character that Others returns, then shows the cast
 * effect on the owner. Each SlowPerson call receives its own HolderKiller callback.
 */
#include "items/Jiansu.h"

#include "character/Person.h"
#include "items/SlowPerson.h"

TB_REGISTER_COMPONENT(Jiansu)

void Jiansu::Reflect(engine::TypeBuilder<Jiansu>& t) {
  ReflectStatus(t);
  t.Field("_speedPercent", &Jiansu::_speedPercent);
}

void Jiansu::Start() {
  if (!Valid()) return;
  for (Person* p : Others()) {
    SlowPerson::RefreshOrAdd(p, _speedPercent, _stopTime, HolderKiller());
    Attach(p, _buffEffect);
  }
  Attach(Owner(), _castEffect);
}
