#include "character/DragCom.h"

engine::Ref<engine::RectTransform> DragCom::_canvas;

void DragCom::SetMax(float maxX, float maxY, float fixX, float fixY, int outShow) {
  _max = {maxX, maxY};
  _fix = {fixX, fixY};
  _outShow = outShow;
}
bool DragCom::Matching() { return false; }
void DragCom::OnPointerDown(engine::PointerEventData&) {}
void DragCom::OnPointerUp(engine::PointerEventData&) {}
void DragCom::OnDrag(engine::PointerEventData&) {}
void DragCom::OnScroll(engine::PointerEventData&) {}
void DragCom::Awake() {}
void DragCom::Reflect(engine::TypeBuilder<DragCom>&) {}

TB_REGISTER_COMPONENT(DragCom)
