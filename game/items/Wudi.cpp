/*
 * Clears the effects on the user at Start, then shows _castEffect, which StatusItem removes
 * together with the item.
 */
#include "items/Wudi.h"

#include "character/MaskPerson.h"
#include "character/Person.h"
#include "items/HidePerson.h"
#include "items/MoveThrowPerson.h"
#include "items/ReboundPerson.h"
#include "items/ReversePerson.h"
#include "items/SlowPerson.h"
#include "items/StopPerson.h"

TB_REGISTER_COMPONENT(Wudi)

namespace {
template <class T>
void RemoveAll(engine::GameObject* obj) {
  for (T* effect : obj->GetComponents<T>()) effect->Remove();
}
}  // namespace

void Wudi::Reflect(engine::TypeBuilder<Wudi>& t) { ReflectStatus(t); }

void Wudi::Start() {
  Person* user = Owner();
  if (!Valid() || !user) return;
  engine::GameObject* obj = user->gameObject();
  // Remove ends an effect through its Undo instead of just deleting it: a slowed user gets its
  // speed back and a reversed one its normal control. The rebound shield is taken off too.
  RemoveAll<SlowPerson>(obj);
  RemoveAll<StopPerson>(obj);
  RemoveAll<MoveThrowPerson>(obj);
  RemoveAll<HidePerson>(obj);
  RemoveAll<ReversePerson>(obj);
  RemoveAll<ReboundPerson>(obj);
  for (MaskPerson* mask : obj->GetComponents<MaskPerson>()) engine::Destroy(mask);
  user->ClearAllEffect();
  Attach(user, _castEffect);
}
