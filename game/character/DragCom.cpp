/*
 * Lets the pointer drag and zoom an image within limits that depend on the screen size, the image
 * scale and the values from SetMax. A press stores the gap between image and pointer, a drag adds
 * it to the new pointer position, and both drag and scroll end in Matching, which corrects the
 * position. The canvas handle is static, so all instances share the first one found.
 */
#include "character/DragCom.h"

#include "engine/Application.h"

namespace {
/// The pointer in `rect`'s local units, relative to its pivot; false without a canvas.
bool LocalPoint(const engine::RectTransform* rect, engine::Vector2 screen, engine::Vector2& out) {
  engine::Canvas* canvas = rect ? rect->rootCanvas() : nullptr;
  if (!canvas) return false;
  engine::Rect r = rect->GetCanvasRect();
  engine::Vector2 p = canvas->ScreenToCanvasPoint(screen);
  out = {p.x - (r.x + rect->pivot.x * r.width), p.y - (r.y + rect->pivot.y * r.height)};
  return true;
}
}  // namespace

engine::Ref<engine::RectTransform> DragCom::_canvas;

void DragCom::SetMax(float maxX, float maxY, float fixX, float fixY, int outShow) {
  _max = {maxX, maxY};
  _fix = {fixX, fixY};
  _outShow = outShow;
}

bool DragCom::Matching() {
  engine::RectTransform* img = _imgRect.get();
  if (!img) return false;
  float k = img->transform()->localScale().x;
  float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  float outShow = static_cast<float>(_outShow);
  // With k = 1, w = 1000 and _fix.x and _outShow at 0, a _max.x of 1500 gives left 0 and right
  // -500, so x is held between -500 and 0. A _max.x of 600 gives right 400, the image fits, and x
  // is centred at 200.
  float left = k * (outShow + _fix.x), right = w + k * (_fix.x - _max.x - outShow);
  float bottom = k * _fix.y, top = -h + k * (_max.y + _fix.y + outShow);
  engine::Vector2& p = img->anchoredPosition;
  bool centred = false;
  if (left <= p.x && p.x <= right) {
    p.x = (left + right) / 2;
    centred = true;
  } else if (p.x >= left) {
    p.x = left;
  } else if (p.x <= right) {
    p.x = right;
  }
  if (top <= p.y && p.y <= bottom) {
    p.y = (bottom + top) / 2;
    return true;
  }
  if (p.y <= bottom) p.y = bottom;
  else if (p.y >= top) p.y = top;
  return centred;
}

void DragCom::OnPointerDown(engine::PointerEventData& e) {
  engine::Vector2 p;
  // With the image at x 30 and the pointer at 100 the offset is -70, so dragging to 120 puts the
  // image at 50 without a jump.
  if (_listening && _imgRect && LocalPoint(_canvas.get(), e.position, p)) _offset = _imgRect->anchoredPosition - p;
}

void DragCom::OnPointerUp(engine::PointerEventData&) {
  if (_listening) _offset = {};
}

void DragCom::OnDrag(engine::PointerEventData& e) {
  engine::Vector2 p;
  // Matching returns true when it centred the image on at least one axis, and the drag is then
  // ignored on both.
  if (!_listening || !_imgRect || !LocalPoint(_canvas.get(), e.position, p) || Matching()) return;
  _imgRect->anchoredPosition = p + _offset;
  Matching();
}

void DragCom::OnScroll(engine::PointerEventData& e) {
  engine::RectTransform* img = _imgRect.get();
  engine::Vector2 q;
  if (!img || !LocalPoint(img, e.position, q)) return;
  bool in = e.scrollDelta.y > 0;
  // Shifts the image against its growth about the pivot: with q.x at 100, zooming in moves it 5
  // units to the left.
  img->anchoredPosition = img->anchoredPosition + q * (in ? -0.05f : 0.05f);
  engine::Vector3 s = img->transform()->localScale();
  float step = in ? 0.05f : -0.05f;
  img->transform()->SetLocalScale({s.x + step, s.y + step, 1});
  Matching();
}

void DragCom::Awake() {
  if (!_canvas)
    if (engine::GameObject* canvas = engine::GameObject::FindWithTag("Canvas"))
      _canvas = canvas->GetComponent<engine::RectTransform>();
  if (!_imgRect) _imgRect = GetComponent<engine::RectTransform>();
}

void DragCom::Reflect(engine::TypeBuilder<DragCom>& t) {
  t.Field("_imgRect", &DragCom::_imgRect).Field("_max", &DragCom::_max).Field("_fix", &DragCom::_fix).Field("_outShow", &DragCom::_outShow);
}

TB_REGISTER_COMPONENT(DragCom)
