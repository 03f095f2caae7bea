/*
 * Turns an item around when it enters the trigger and remembers its name for kForgetDelay, so that
 * further contacts in that time do not turn it back.
 */
#include "arena/ReboundWall.h"

#include <algorithm>

#include "arena/Arena.h"
#include "engine/Physics.h"
#include "engine/Settings.h"

void ReboundWall::ReboundObj(engine::GameObject* obj) {
  if (obj) obj->transform()->Rotate({0, 180, 0});
}

void ReboundWall::OnTriggerEnter(engine::Collider& other) {
  const int item = engine::LayerMask::NameToLayer("ITEM");
  engine::GameObject* obj = arena::Toucher(other);
  if (obj->layer != item) return;
  const std::string name = obj->name;
  if (std::find(_touchedList.begin(), _touchedList.end(), name) != _touchedList.end()) return;
  _touchedList.push_back(name);
  // The wall may be gone when the delay ends, so the callback checks a handle.
  engine::Ref<ReboundWall> self(this);
  arena::After(kForgetDelay, [self, name] {
    if (ReboundWall* w = self.get()) std::erase(w->_touchedList, name);
  });
  ReboundObj(obj);
}

void ReboundWall::Reflect(engine::TypeBuilder<ReboundWall>&) {}
TB_REGISTER_COMPONENT(ReboundWall)
