#include "fx/ActiveLook.h"

void ActiveLook::Reflect(engine::TypeBuilder<ActiveLook>& t) {
  t.Field("_camera", &ActiveLook::_camera).Method("Ready", static_cast<void (ActiveLook::*)()>(&ActiveLook::Ready));
}
TB_REGISTER_COMPONENT(ActiveLook)

void ActiveLook::Ready(Person*) { _ready = true; }
void ActiveLook::Ready() { _ready = true; }
void ActiveLook::Framing() {}
void ActiveLook::Zoom(float) {}
void ActiveLook::Update() {}
