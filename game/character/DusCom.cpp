/*
 * Steps the character along its horizontal path while the height table sets its y.
 */
#include "character/DusCom.h"

#include <algorithm>

void DusCom::StartDus(float distance, engine::Vector3 direction) {
  _perlen = direction * (distance / static_cast<float>(_heightArray.size()));
  _index = 0;
}

void DusCom::Update() {
  // Past the table's end, the last height, 0, is used again.
  _index = std::min(_index, static_cast<int>(_heightArray.size()) - 1);
  engine::Transform* t = transform();
  engine::Vector3 p = t->position();
  t->SetPosition({p.x + _perlen.x, _heightArray[static_cast<size_t>(_index)], p.z + _perlen.z});
  ++_index;
}

TB_REGISTER_COMPONENT(DusCom)
