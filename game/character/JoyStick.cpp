/*
 * Turns pointer or keyboard input into a knob offset, touchedAxis, and from that into the axis
 * passed to listeners and to ControlManager. Pointer events set the offset through
 * GetJoyStickAxis; Update fills it from the keys while isTouched is false, then passes TouchedAxis
 * on while the knob is held. Start has to record the resting position first, since offsets are
 * measured from originPosition.
 */
#include "character/JoyStick.h"

#include "character/ControlManager.h"
#include "engine/World.h"

namespace {
engine::Vector2 Normalized(engine::Vector2 v) {
  float m = v.magnitude();
  // A vector no longer than a millionth counts as zero, which avoids dividing by a zero length.
  return m > 1e-6f ? v * (1 / m) : engine::Vector2{};
}
}  // namespace

void JoyStick::OnPointerDown(engine::PointerEventData& e) {
  isTouched = true;
  touchedAxis = GetJoyStickAxis(e);
  Raise(OnJoyStickTouchBegin, TouchedAxis());
}

void JoyStick::OnDrag(engine::PointerEventData& e) {
  touchedAxis = GetJoyStickAxis(e);
  Raise(OnJoyStickTouchMove, TouchedAxis());
}

// The event is not read, so Update can call this with a blank one to let go for the keyboard.
void JoyStick::OnPointerUp(engine::PointerEventData&) {
  isTouched = false;
  if (engine::RectTransform* knob = selfTransform.get()) knob->anchoredPosition = originPosition;
  touchedAxis = {};
  for (auto& listener : OnJoyStickTouchEnd) listener();
}

engine::Vector2 JoyStick::GetJoyStickAxis(const engine::PointerEventData& e) {
  engine::RectTransform* knob = selfTransform.get();
  if (!knob) return {};
  if (knob->rootCanvas()) knob->anchoredPosition = knob->AnchoredPositionForScreenPoint(e.position);
  engine::Vector2 d = knob->anchoredPosition - originPosition;
  // A pull beyond the radius keeps its direction but is cut to the rim: with radius 110, an offset
  // of (0, 220) becomes (0, 110).
  if (d.magnitude() >= JoyStickRadius) {
    d = Normalized(d) * JoyStickRadius;
    knob->anchoredPosition = originPosition + d;
  }
  return d;
}

engine::Vector2 JoyStick::TouchedAxis() const {
  engine::Vector2 n = Normalized(touchedAxis);
  return touchedAxis.magnitude() >= JoyStickRadius ? n : n * (1 / JoyStickRadius);
}

void JoyStick::ShowDrag(engine::Vector2 position) {
  if (engine::RectTransform* knob = selfTransform.get()) knob->anchoredPosition = position;
}

void JoyStick::ShowEndDrag() { ShowDrag({410, 380}); }

void JoyStick::Start() {
  if (!selfTransform) selfTransform = GetComponent<engine::RectTransform>();
  if (engine::RectTransform* knob = selfTransform.get()) originPosition = knob->anchoredPosition;
}

void JoyStick::Update() {
  // The keyboard's stick holds the knob at the rim while no pointer does.
  engine::Vector2 keys = engine::EventSystem::current().keyboardAxis();
  if (!isTouched && keys.magnitude() > 0) {
    _keyboard = true;
    touchedAxis = Normalized(keys) * JoyStickRadius;
    ShowDrag(originPosition + touchedAxis);
  } else if (_keyboard) {
    _keyboard = false;
    // If a pointer took the knob over from the keys, it now owns touchedAxis and no release is
    // raised.
    if (!isTouched) {
      engine::PointerEventData release;
      OnPointerUp(release);
    }
  }
  bool held = isTouched || _keyboard;
  if (held && touchedAxis.magnitude() >= JoyStickRadius) Raise(OnJoyStickTouchMove, TouchedAxis());
  // The release goes out once, in the frame after the knob is let go; while it stays idle the
  // local player may be steered by other code (autoplay).
  if (ControlManager* control = ControlManager::Instance()) {
    if (held) control->SetControl(TouchedAxis());
    else if (_wasHeld) control->SetCancleControl();
  }
  // Remembered last, so that the next frame can tell a release from an idle knob.
  _wasHeld = held;
  engine::RectTransform* knob = selfTransform.get();
  if (knob && knob->anchoredPosition.magnitude() > originPosition.magnitude())
    knob->anchoredPosition = knob->anchoredPosition - TouchedAxis() * (engine::Time::deltaTime() * JoyStickResetSpeed);
}

void JoyStick::Raise(const AxisEvent& event, engine::Vector2 axis) {
  for (auto& listener : event) listener(axis);
}

void JoyStick::Reflect(engine::TypeBuilder<JoyStick>& t) {
  t.Field("JoyStickRadius", &JoyStick::JoyStickRadius)
      .Field("JoyStickResetSpeed", &JoyStick::JoyStickResetSpeed)
      .Field("selfTransform", &JoyStick::selfTransform);
}

TB_REGISTER_COMPONENT(JoyStick)
