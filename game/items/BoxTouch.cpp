#include "items/BoxTouch.h"
TB_REGISTER_COMPONENT(BoxTouch)
void BoxTouch::Reflect(engine::TypeBuilder<BoxTouch>&) {}
void BoxTouch::Init(int type, int itemId, const std::string& uid, int posId) {
  _type = type;
  _itemId = itemId;
  _uid = uid;
  _posId = posId;
}
void BoxTouch::Touch(engine::Collider&) {}
int BoxTouch::GetMouneyId() const { return 0; }
int BoxTouch::GetMouneyNum() const { return 0; }
