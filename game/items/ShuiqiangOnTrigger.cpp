/*
 * Forwards trigger contacts to the gun, which Awake looks up through the parent when the template
 * set none. Only a character that ItemRelay::ControlledPerson returns, with a uid other than the
 * gun's, reaches AddPerson.
 */
#include "items/ShuiqiangOnTrigger.h"

#include "character/Person.h"
#include "items/ItemRelay.h"
#include "items/Shuiqiang.h"

TB_REGISTER_COMPONENT(ShuiqiangOnTrigger)

void ShuiqiangOnTrigger::Reflect(engine::TypeBuilder<ShuiqiangOnTrigger>& t) {
  t.Field("_shuiqiang", &ShuiqiangOnTrigger::_shuiqiang);
}

void ShuiqiangOnTrigger::Awake() {
  if (!_shuiqiang) _shuiqiang = gameObject()->GetComponentInParent<Shuiqiang>();
}

void ShuiqiangOnTrigger::OnTriggerEnter(engine::Collider& other) {
  Shuiqiang* gun = _shuiqiang.get();
  Person* p = ItemRelay::ControlledPerson(other);
  if (gun && p && p->_uid != gun->_uid) gun->AddPerson(p);
}
