/*
 * Flattens a touched character through StopPerson with effect 1, counts it on the victim and
 * relays it under the victim's uid.
 */
#include "items/Tiantianquan.h"

#include "character/Person.h"
#include "items/ItemRelay.h"
#include "items/StopPerson.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(Tiantianquan)

void Tiantianquan::Reflect(engine::TypeBuilder<Tiantianquan>& t) { t.Field("_stopTime", &Tiantianquan::_stopTime); }

void Tiantianquan::Touch(Person* victim) {
  if (!Valid() || !victim) return;
  // The counts overlap: a victim both reversed and blind raises all three by one.
  ++victim->_beFlattened;
  if (victim->_reverse) ++victim->_reBeFlattened;
  if (victim->_isBlind) ++victim->_blindBeFlattenedNum;
  StopPerson::Hold(victim->gameObject(), _stopTime, 1, nullptr);
  ItemRelay::Send(victim->_uid, STUBUFF(static_cast<int>(STUBUFFENUM::StopPerson), _stopTime, 1, 0, 0, "", "", "",
                                        ItemRelay::Clock())
                                    .GetString());
}
