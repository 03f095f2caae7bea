/*
 * Passes trigger events on to a character, naming the touched character's node and not the single
 * collider that was hit. CTTouch reaches its character through _self, while the ghost relays climb
 * the hierarchy, one level for enters and two for exits, so moving them in the template breaks the
 * link.
 */
#include "character/CTTouch.h"

#include "character/Person.h"
#include "engine/Physics.h"

engine::GameObject* CharacterNodeOf(engine::Collider& collider) {
  engine::GameObject* own = collider.gameObject();
  Person* person = own->GetComponentInParent<Person>();
  return person ? person->gameObject() : own;
}

// While its character is a ghost the ghost model's relays report instead, so each touch is
// reported once.
void CTTouch::OnTriggerEnter(engine::Collider& other) {
  if (Person* self = _self.get(); self && !self->_isGhost) self->TriggerEnter(CharacterNodeOf(other));
}

void CTTouch::OnTriggerExit(engine::Collider& other) {
  if (Person* self = _self.get(); self && !self->_isGhost) self->TriggerExit(CharacterNodeOf(other));
}

void CTTouch::Reflect(engine::TypeBuilder<CTTouch>& t) { t.Field("_self", &CTTouch::_self); }

void GhostTouch::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject* node = CharacterNodeOf(other);
  engine::Transform* parent = transform()->parent();
  // Only characters are reported on entering; scenery and items are dropped here.
  if (!node->GetComponent<Person>() || !parent) return;
  if (Person* ghost = parent->gameObject()->GetComponent<Person>()) ghost->TriggerEnter(node);
}

void GhostTouchT::OnTriggerExit(engine::Collider& other) {
  engine::Transform* parent = transform()->parent();
  engine::Transform* grandparent = parent ? parent->parent() : nullptr;
  if (!grandparent) return;
  // Exits are not filtered, so TriggerExit can receive a node whose enter was never reported by
  // GhostTouch.
  if (Person* ghost = grandparent->gameObject()->GetComponent<Person>()) ghost->TriggerExit(CharacterNodeOf(other));
}

TB_REGISTER_COMPONENT(CTTouch)
TB_REGISTER_COMPONENT(GhostTouch)
TB_REGISTER_COMPONENT(GhostTouchT)
