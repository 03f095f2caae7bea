/*
 * Dashes the user along the holder's forward direction through a BlowPerson, reusing one already
 * there, but only where the user is _isSelf; a valid item's holder goes either way.
 */
#include "items/Tuitui.h"

#include "character/Person.h"
#include "items/BlowPerson.h"

TB_REGISTER_COMPONENT(Tuitui)

void Tuitui::Reflect(engine::TypeBuilder<Tuitui>& t) {
  t.Field("_moveDistance", &Tuitui::_moveDistance).Field("_moveSpeed", &Tuitui::_moveSpeed);
}

void Tuitui::Start() {
  if (!Valid()) return;
  Person* owner = Owner();
  if (owner && owner->_isSelf) {
    BlowPerson* blow = owner->GetComponent<BlowPerson>();
    if (!blow) blow = owner->gameObject()->AddComponent<BlowPerson>();
    blow->Init(Holder()->forward(), _moveDistance, _moveSpeed, nullptr);
  }
  DestroyHolder();
}
