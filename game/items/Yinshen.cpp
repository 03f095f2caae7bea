/*
 * Hides the user through HidePerson: a running one is refreshed and also given this holder's
 * killer, otherwise a new one is added, so hiding is not stacked.
 */
#include "items/Yinshen.h"

#include "character/Person.h"
#include "items/HidePerson.h"

TB_REGISTER_COMPONENT(Yinshen)

void Yinshen::Reflect(engine::TypeBuilder<Yinshen>& t) {
  ReflectStatus(t);
  t.Field("_alpha", &Yinshen::_alpha);
}

void Yinshen::Start() {
  Person* user = Owner();
  if (!Valid() || !user) return;
  if (auto* hide = user->GetComponent<HidePerson>(); hide && hide->_start) {
    hide->ReFresh();
    hide->AlsoOnEnd(HolderKiller());
    return;
  }
  user->gameObject()->AddComponent<HidePerson>()->Init(_alpha, _stopTime, HolderKiller());
}
