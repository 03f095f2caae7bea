/*
 * Moves the panel by its anchored position instead of deactivating it, so the object stays active
 * while out of view.
 */
#include "room/OnCloseWarn.h"

#include "engine/UI.h"

TB_REGISTER_COMPONENT(OnCloseWarn)

namespace {
void Place(engine::GameObject* go, engine::Vector2 at) {
  if (auto* rect = go->GetComponent<engine::RectTransform>()) rect->SetAnchoredPosition(at);
  // Read after the anchored move, so writing z back keeps the new x and y.
  engine::Vector3 p = go->transform()->localPosition();
  go->transform()->SetLocalPosition({p.x, p.y, -1000});
}
}  // namespace

void OnCloseWarn::OnEndWarnNew() { Place(gameObject(), {0, 10000}); }
void OnCloseWarn::OnShowWarnNew() { Place(gameObject(), {0, 0}); }
