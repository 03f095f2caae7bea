#pragma once
// The on-screen joystick: pointer presses and drags on the knob become a direction that is
// handed, once per frame, to the control manager. The keyboard's virtual stick (W A S D, the
// arrows) stands in for the knob while no pointer holds it.
#include <functional>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/UI.h"

class JoyStick : public engine::Component,
                 public engine::IPointerDownHandler,
                 public engine::IDragHandler,
                 public engine::IPointerUpHandler,
                 public engine::IPointerClickHandler {
 public:
  using AxisEvent = std::vector<std::function<void(engine::Vector2)>>;
  using EndEvent = std::vector<std::function<void()>>;

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnPointerClick(engine::PointerEventData&) override {}

  /// Moves the knob under the pointer (within `JoyStickRadius` of rest); the knob's offset.
  engine::Vector2 GetJoyStickAxis(const engine::PointerEventData& e);
  /// The direction of `touchedAxis` (unit length at the rim, shorter inside).
  engine::Vector2 TouchedAxis() const;
  /// Places the knob at `position` (canvas units).
  void ShowDrag(engine::Vector2 position);
  /// Places the knob at (410, 380).
  void ShowEndDrag();

  void Start() override;
  void Update() override;
  static void Reflect(engine::TypeBuilder<JoyStick>& t);

  float JoyStickRadius = 110;  ///< knob travel, canvas units
  float JoyStickResetSpeed = 0;
  engine::Ref<engine::RectTransform> selfTransform;
  bool isTouched = false;
  engine::Vector2 originPosition{};
  engine::Vector2 touchedAxis{};
  AxisEvent OnJoyStickTouchBegin;
  AxisEvent OnJoyStickTouchMove;
  EndEvent OnJoyStickTouchEnd;

 private:
  void Raise(const AxisEvent& event, engine::Vector2 axis);
  bool _keyboard = false;  // the keyboard's stick held the knob last frame
  bool _wasHeld = false;   // the knob was held last frame
};
