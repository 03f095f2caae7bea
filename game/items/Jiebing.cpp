/*
 * Writes _iceSpeed into a value shared by all characters when a valid item starts.
 */
#include "items/Jiebing.h"

#include "character/Person.h"

TB_REGISTER_COMPONENT(Jiebing)

void Jiebing::Reflect(engine::TypeBuilder<Jiebing>& t) {
  ReflectStatus(t);
  t.Field("_iceSpeed", &Jiebing::_iceSpeed);
}

void Jiebing::Start() {
  if (Valid()) Person::ICESPEED(_iceSpeed);
}
