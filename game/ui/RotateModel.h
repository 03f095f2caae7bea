#pragma once
// Turns the lobby's own model while the player drags across the touch area of the own stand.
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/UI.h"

class RotateModel : public engine::Component, public engine::IPointerDownHandler, public engine::IDragHandler {
 public:
  /// Degrees per second the model turns while a drag goes on.
  static constexpr float kTurnSpeed = 500;

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void Update() override;
  static void Reflect(engine::TypeBuilder<RotateModel>& t);

  engine::Ref<engine::GameObject> _model;  ///< the touch area
  engine::Ref<engine::GameObject> _selected;  ///< the element last reported under the touch
  engine::Vector2 _firstTouch{}, _secondTouch{};
  bool _isLeft = false, _isRight = false;

 private:
  bool OnModel(const engine::PointerEventData& e) const;
};
