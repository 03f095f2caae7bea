/*
 * Lets the lobby, if there is one, show its tip before destroying its own object.
 */
#include "room/OnDelTips.h"

#include "room/MainUI.h"

TB_REGISTER_COMPONENT(OnDelTips)

void OnDelTips::OnEndWarnNew() {
  if (MainUI* lobby = MainUI::Instance()) lobby->ShowTip();
  engine::Destroy(gameObject());
}
