/*
 * Hides the character from Init until Undo, leaving the timing to TimedEffect.
 */
#include "items/HidePerson.h"

#include "character/Person.h"

TB_REGISTER_COMPONENT(HidePerson)

void HidePerson::Init(float alpha, float stopTime, std::function<void()> callback) {
  _person = GetComponent<Person>();
  // The alpha is only stored; SetHide receives just on or off.
  _alpha = alpha;
  if (Person* p = _person.get()) p->SetHide(true);
  Begin(stopTime, std::move(callback));
}

void HidePerson::Undo() {
  if (Person* p = _person.get()) p->SetHide(false);
}
