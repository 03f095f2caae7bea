#include "character/CTTouch.h"

#include "character/Person.h"
#include "engine/Physics.h"

engine::GameObject* CharacterNodeOf(engine::Collider& collider) {
  engine::GameObject* own = collider.gameObject();
  Person* person = own->GetComponentInParent<Person>();
  return person ? person->gameObject() : own;
}

void CTTouch::OnTriggerEnter(engine::Collider&) {}
void CTTouch::OnTriggerExit(engine::Collider&) {}
void CTTouch::Reflect(engine::TypeBuilder<CTTouch>& t) { t.Field("_self", &CTTouch::_self); }
void GhostTouch::OnTriggerEnter(engine::Collider&) {}
void GhostTouchT::OnTriggerExit(engine::Collider&) {}

TB_REGISTER_COMPONENT(CTTouch)
TB_REGISTER_COMPONENT(GhostTouch)
TB_REGISTER_COMPONENT(GhostTouchT)
