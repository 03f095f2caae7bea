/*
 * Registers OnBackMainUI by name, so an animation can call it, and forwards the call to Logic.
 */
#include "match/hud/FightEndPage.h"

#include "match/Logic.h"

void FightEndPage::OnBackMainUI() {
  if (Logic* logic = Logic::Instance()) logic->OnBackMainUI();
}

void FightEndPage::Reflect(engine::TypeBuilder<FightEndPage>& t) { t.Method("OnBackMainUI", &FightEndPage::OnBackMainUI); }
TB_REGISTER_COMPONENT(FightEndPage)
