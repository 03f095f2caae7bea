/*
 * Registers BlindHide by name and passes the call to FightUI::HideBliend when a HUD exists.
 */
#include "match/hud/BliendHide.h"

#include "match/hud/FightUI.h"

void BliendHide::BlindHide() {
  if (FightUI* hud = FightUI::Instance()) hud->HideBliend();
}

void BliendHide::Reflect(engine::TypeBuilder<BliendHide>& t) { t.Method("BlindHide", &BliendHide::BlindHide); }
TB_REGISTER_COMPONENT(BliendHide)
