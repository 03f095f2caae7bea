/*
 * Sets the character's _reverse flag and the HUD sign when started and clears both in Undo, which
 * TimedEffect calls once at the end; ReFresh restarts only the clock and the sign.
 */
#include "items/ReversePerson.h"

#include "character/Person.h"
#include "match/hud/FightUI.h"

TB_REGISTER_COMPONENT(ReversePerson)

namespace {
void ShowSign(bool show) {
  if (FightUI* ui = FightUI::Instance()) ui->ShowMoveBack(show);
}
}  // namespace

void ReversePerson::Init(Person* person, float time, std::function<void()> callback) {
  _person = person;
  if (person) person->_reverse = true;
  ShowSign(true);
  Begin(time, std::move(callback));
}

void ReversePerson::ReFresh() {
  _time = 0;
  ShowSign(true);
}

void ReversePerson::Undo() {
  if (Person* p = _person.get()) p->_reverse = false;
  ShowSign(false);
}
