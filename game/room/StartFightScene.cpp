/*
 * Passes the call on to the lobby, and does nothing without one.
 */
#include "room/StartFightScene.h"

#include "room/MainUI.h"

TB_REGISTER_COMPONENT(StartFightScene)

void StartFightScene::StartChangeFight() {
  if (MainUI* lobby = MainUI::Instance()) lobby->StartChangeFight();
}
