/*
 * Adds an amount to the character's OUTSPEED at Init and subtracts the same stored amount in Undo,
 * so overlapping changes can end in any order.
 */
#include "items/SlowPerson.h"

#include "character/Person.h"
#include "engine/Log.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(SlowPerson)

void SlowPerson::Init(Person* person, float speedSlow, float time, std::function<void()> callback) {
  _person = person;
  _speedChanged = speedSlow;
  engine::Log::Info("-------------------------- Init " + RecordText::FormatGeneral(speedSlow));
  if (person) person->OUTSPEED(person->OUTSPEED() + speedSlow);
  Begin(time, std::move(callback));
}

void SlowPerson::Undo() {
  if (Person* p = _person.get()) p->OUTSPEED(p->OUTSPEED() - _speedChanged);
}

SlowPerson* SlowPerson::RefreshOrAdd(Person* person, float speedSlow, float time, std::function<void()> callback) {
  if (!person) return nullptr;
  // An ended component has _start false and has already given its amount back, so it is passed
  // over. With -0.2 running, another -0.2 restarts it, while 0.3 gets its own component and the
  // two net 0.1.
  for (SlowPerson* s : person->gameObject()->GetComponents<SlowPerson>())
    if (s->_start && s->_speedChanged == speedSlow) {
      s->ReFresh();
      return s;
    }
  SlowPerson* s = person->gameObject()->AddComponent<SlowPerson>();
  s->Init(person, speedSlow, time, std::move(callback));
  return s;
}
