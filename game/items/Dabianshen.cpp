/*
 * Starts a gold scatter on the user's character, on the controlling client alone, and sends a buff
 * record with the heap value and duration.
 */
#include "items/Dabianshen.h"

#include "character/Person.h"
#include "items/ItemRelay.h"
#include "items/MoveThrowPerson.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(Dabianshen)

void Dabianshen::Reflect(engine::TypeBuilder<Dabianshen>& t) {
  ReflectStatus(t);
  t.Field("_stayTime", &Dabianshen::_stayTime).Field("_goldLostNum", &Dabianshen::_goldLostNum).Field("_losttime", &Dabianshen::_losttime);
}

void Dabianshen::Start() {
  if (!Valid()) return;
  _stopTime = _stayTime;
  MarkAll();
  Person* user = Owner();
  // Controls is false for a null person, so user can be dereferenced from here on.
  if (!ItemRelay::Controls(user)) return;
  // The user's own client drops the heaps; the others receive them as throw records.
  MoveThrowPerson* scatter = user->GetComponent<MoveThrowPerson>();
  // A MoveThrowPerson left from an earlier use is reused, so this item does not add a second
  // dropper.
  if (scatter)
    scatter->ReFresh();
  else
    scatter = user->gameObject()->AddComponent<MoveThrowPerson>();
  scatter->Init(_goldLostNum, _losttime, nullptr);
  SendBuff(static_cast<int>(STUBUFFENUM::MoveThrowPerson), static_cast<float>(_goldLostNum), _losttime);
}
