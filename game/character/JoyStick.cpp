#include "character/JoyStick.h"

void JoyStick::OnPointerDown(engine::PointerEventData&) {}
void JoyStick::OnDrag(engine::PointerEventData&) {}
void JoyStick::OnPointerUp(engine::PointerEventData&) {}
engine::Vector2 JoyStick::GetJoyStickAxis(const engine::PointerEventData&) { return {}; }
engine::Vector2 JoyStick::TouchedAxis() const { return {}; }
void JoyStick::ShowDrag(engine::Vector2) {}
void JoyStick::ShowEndDrag() {}
void JoyStick::Start() {}
void JoyStick::Update() {}
void JoyStick::Raise(const AxisEvent&, engine::Vector2) {}
void JoyStick::Reflect(engine::TypeBuilder<JoyStick>& t) {
  t.Field("JoyStickRadius", &JoyStick::JoyStickRadius).Field("JoyStickResetSpeed", &JoyStick::JoyStickResetSpeed);
}

TB_REGISTER_COMPONENT(JoyStick)
