/*
 * Drops gold heaps behind a moving character for a limited time. Step compares the ground position
 * with that of the last heap, ignoring height, and DropHeap does the placing and reporting.
 */
#include "items/MoveThrowPerson.h"

#include <cmath>

#include "character/Person.h"
#include "items/ItemRelay.h"

TB_REGISTER_COMPONENT(MoveThrowPerson)

namespace {
engine::Vector3 Ground(engine::Vector3 p) { return {p.x, 0, p.z}; }
}  // namespace

void MoveThrowPerson::Init(int gold, float time, std::function<void()> callback) {
  _goldNum = gold;
  _time = 0;
  _script = GetComponent<Person>();
  if (Person* p = _script.get()) _uid = p->_uid;
  Begin(time, std::move(callback));
}

void MoveThrowPerson::Start() {
  // Starting both positions here means the first heap also needs a full unit of distance.
  _oldPos = _currentPos = Ground(transform()->position());
}

// Only the client that controls the character drops; the others get the heaps as throw records.
bool MoveThrowPerson::Step(float) {
  Person* p = _script.get();
  if (!p) return true;
  engine::Vector3 pos = transform()->position();
  engine::Vector3 flat = Ground(pos);
  bool moved = (flat - _currentPos).magnitude() > 0;
  // Measured in a straight line from the last drop: from (0, 0) to (0.6, 0.8) is 1 and drops a
  // heap, while pacing within that radius drops none.
  if (moved && !p->_dead && ItemRelay::Controls(p) && std::hypot(flat.x - _oldPos.x, flat.z - _oldPos.z) >= 1) {
    _oldPos = flat;
    // Subtracting forward puts the heap behind the character.
    ItemRelay::DropHeap(p, pos - transform()->forward(), _goldNum);
  }
  _currentPos = flat;
  return true;
}
