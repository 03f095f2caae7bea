/*
 * Wears the wall down by one per distinct item name, first through _healthy1, then through
 * _healthy2, and swaps the visible child at each change. With the defaults, items a and b crack
 * it, c and d break it, and it is removed 2 s after d.
 */
#include "arena/BrokenWall.h"

#include <algorithm>

#include "arena/Arena.h"
#include "engine/Physics.h"
#include "engine/Settings.h"
#include "engine/Template.h"

void BrokenWall::OnTriggerEnter(engine::Collider& other) {
  const int item = engine::LayerMask::NameToLayer("ITEM");
  engine::GameObject* obj = arena::Toucher(other);
  if (obj->layer != item) return;
  // The list outlives the change of look, so an item counted while the wall was intact never
  // counts again once it is cracked.
  if (std::find(_touchedList.begin(), _touchedList.end(), obj->name) != _touchedList.end()) return;
  _touchedList.push_back(obj->name);
  if (_hitEffect) {
    if (engine::GameObject* fx = engine::Instantiate(_hitEffect, transform())) {
      fx->transform()->SetLocalPosition({});
      fx->transform()->SetLocalRotation({});
    }
  }
  if (_currentState == 2) {
    if (--_healthy1 > 0) return;
    ShowChild(1);
    _currentState = 1;
  } else if (_currentState == 1) {
    if (--_healthy2 > 0) return;
    ShowChild(2);
    _currentState = 0;
    engine::Destroy(gameObject(), kRemoveDelay);
  }
}

void BrokenWall::ShowChild(int index) {
  for (int i = 0; i < 3 && i < transform()->childCount(); ++i) transform()->GetChild(i)->gameObject()->SetActive(i == index);
}

void BrokenWall::Reflect(engine::TypeBuilder<BrokenWall>& t) {
  t.Field("_healthy1", &BrokenWall::_healthy1).Field("_healthy2", &BrokenWall::_healthy2)
      .Field("_hitEffect", &BrokenWall::_hitEffect);
}
TB_REGISTER_COMPONENT(BrokenWall)
