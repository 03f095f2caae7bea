/*
 * Turns an entry into the trigger volume into an animator trigger; the entering collider is not
 * examined, and an object without an animator ignores it.
 */
#include "fx/MLColliderTriggerEvent.h"

#include "engine/Animator.h"

void MLColliderTriggerEvent::OnTriggerEnter(engine::Collider&) {
  if (auto* animator = GetComponent<engine::Animator>()) animator->SetTrigger(TriggerAnimationName);
}

void MLColliderTriggerEvent::Reflect(engine::TypeBuilder<MLColliderTriggerEvent>& t) {
  t.Field("TriggerAnimationName", &MLColliderTriggerEvent::TriggerAnimationName);
}
TB_REGISTER_COMPONENT(MLColliderTriggerEvent)
