/*
 * Start and OnDestroy pair up around the item's life. The speed change is left to SlowPerson,
 * which also gets the callback from HolderKiller, while OnDestroy hides the panel and removes the
 * trail. Both look the owner up afresh, since the character may be gone by the end.
 */
#include "items/Jiasu.h"

#include "character/Person.h"
#include "fx/AfterImage.h"
#include "items/SlowPerson.h"

TB_REGISTER_COMPONENT(Jiasu)

namespace {
// The screen's speed panel on the fight canvas, or null.
engine::GameObject* Panel() {
  engine::GameObject* canvas = engine::GameObject::FindWithTag("Canvas");
  engine::Transform* panel = canvas ? canvas->transform()->Find("Panel_Accelerate") : nullptr;
  return panel ? panel->gameObject() : nullptr;
}
}  // namespace

void Jiasu::Reflect(engine::TypeBuilder<Jiasu>& t) {
  ReflectStatus(t);
  t.Field("_speedPercent", &Jiasu::_speedPercent);
}

void Jiasu::Start() {
  Person* user = Owner();
  if (!Valid() || !user) return;
  // SlowPerson serves for speeding up too: the percentage is positive here, 0.5 by default.
  SlowPerson::RefreshOrAdd(user, _speedPercent, _stopTime, HolderKiller());
  if (!user->GetComponent<AfterImage>()) user->gameObject()->AddComponent<AfterImage>();
  if (engine::GameObject* panel = user->_isSelf ? Panel() : nullptr) panel->SetActive(true);
}

void Jiasu::OnDestroy() {
  Person* user = Owner();
  if (engine::GameObject* panel = user && user->_isSelf ? Panel() : nullptr) panel->SetActive(false);
  if (AfterImage* trail = user ? user->GetComponent<AfterImage>() : nullptr) engine::Destroy(trail);
  StatusItem::OnDestroy();
}
