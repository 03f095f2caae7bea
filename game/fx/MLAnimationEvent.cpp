#include "fx/MLAnimationEvent.h"

void MLAnimationEvent::ShowGameObject(const std::string&) {}
void MLAnimationEvent::EnableCollider() {}

void MLAnimationEvent::Reflect(engine::TypeBuilder<MLAnimationEvent>& t) {
  t.Method("ShowGameObject", &MLAnimationEvent::ShowGameObject).Method("EnableCollider", &MLAnimationEvent::EnableCollider);
}
TB_REGISTER_COMPONENT(MLAnimationEvent)
