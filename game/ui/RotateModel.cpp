/*
 * Spins the lobby model held by MainUI while a finger drags sideways over the touch area. OnDrag
 * turns each horizontal move into a direction flag. Update spends the flag on one frame's turn, so
 * a resting finger stops the spin.
 */
#include "ui/RotateModel.h"

#include "engine/World.h"
#include "room/MainUI.h"

TB_REGISTER_COMPONENT(RotateModel)

void RotateModel::Reflect(engine::TypeBuilder<RotateModel>& t) { t.Field("_model", &RotateModel::_model); }

bool RotateModel::OnModel(const engine::PointerEventData& e) const {
  engine::GameObject* model = _model.get();
  engine::GameObject* hit = e.pointerPress ? e.pointerPress.get() : e.pointerEnter.get();
  return model && hit && (hit == model || hit->transform()->IsChildOf(model->transform()));
}

void RotateModel::OnPointerDown(engine::PointerEventData& e) {
  _selected = e.pointerEnter;
  if (OnModel(e)) _firstTouch = e.position;
}

void RotateModel::OnDrag(engine::PointerEventData& e) {
  if (!OnModel(e)) return;
  _secondTouch = e.position;
  if (_secondTouch.x > _firstTouch.x) _isLeft = true;
  else if (_secondTouch.x < _firstTouch.x) _isRight = true;
  _firstTouch = _secondTouch;
}

void RotateModel::Update() {
  if (!_isLeft && !_isRight) return;
  // The angle follows frame time, not drag distance: a 0.02 s frame gives 500 * 0.02 = 10 degrees,
  // negative after a rightward move.
  float turn = (_isLeft ? -kTurnSpeed : kTurnSpeed) * engine::Time::deltaTime();
  _isLeft = _isRight = false;
  MainUI* lobby = MainUI::Instance();
  engine::GameObject* model = lobby ? lobby->GetCurrentObj() : nullptr;
  if (model) model->transform()->Rotate({0, turn, 0});
}
