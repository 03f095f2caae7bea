#include "fx/MLColliderTriggerEvent.h"

void MLColliderTriggerEvent::OnTriggerEnter(engine::Collider&) {}

void MLColliderTriggerEvent::Reflect(engine::TypeBuilder<MLColliderTriggerEvent>& t) {
  t.Field("TriggerAnimationName", &MLColliderTriggerEvent::TriggerAnimationName);
}
TB_REGISTER_COMPONENT(MLColliderTriggerEvent)
