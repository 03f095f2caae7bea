/*
 * Gives the user a ReboundPerson shield for _stopTime, or renews the one already running, and
 * passes it this item's HolderKiller callback.
 */
#include "items/Fantan.h"

#include "character/Person.h"
#include "items/ReboundPerson.h"

TB_REGISTER_COMPONENT(Fantan)

void Fantan::Reflect(engine::TypeBuilder<Fantan>& t) { ReflectStatus(t); }

void Fantan::Start() {
  Person* user = Owner();
  if (!Valid() || !user) return;
  Attach(user, _buffEffect);
  // The shield must also have _start set; a component that has not started is not renewed.
  if (auto* shield = user->GetComponent<ReboundPerson>(); shield && shield->_start) {
    shield->ReFresh();
    shield->AlsoOnEnd(HolderKiller());
    return;
  }
  user->gameObject()->AddComponent<ReboundPerson>()->Init(_stopTime, HolderKiller());
}
