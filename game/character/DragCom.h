#pragma once
// An image the player pans by dragging (kept within bounds) and zooms with the scroll wheel.
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/UI.h"

class DragCom : public engine::Component,
                public engine::IPointerDownHandler,
                public engine::IPointerUpHandler,
                public engine::IDragHandler,
                public engine::IScrollHandler {
 public:
  /// Sets the image extent, the margin and the extra margin.
  void SetMax(float maxX, float maxY, float fixX, float fixY, int outShow);
  /// Keeps the image within its bounds; true when it was centred on an axis.
  bool Matching();

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnScroll(engine::PointerEventData& e) override;

  void Awake() override;
  void OnEnable() override { _listening = true; }
  void OnDisable() override { _listening = false; }
  static void Reflect(engine::TypeBuilder<DragCom>& t);

  /// The rectangle of the object tagged "Canvas", shared by every DragCom.
  static engine::Ref<engine::RectTransform> _canvas;
  engine::Vector2 _offset{};
  engine::Ref<engine::RectTransform> _imgRect;
  engine::Vector2 _max{};
  engine::Vector2 _fix{};
  int _outShow = 0;

 private:
  bool _listening = false;
};
