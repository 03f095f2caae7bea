#include "room/MainUI.h"

#include "engine/Log.h"

MainUI* MainUI::_instance = nullptr;

TB_REGISTER_COMPONENT(MainUI)

void MainUI::Awake() { _instance = this; }

void MainUI::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

void MainUI::ShowRoomWin() {
  MainUI* lobby = _instance;
  if (!lobby) return;
  lobby->_roomWinShown = true;
  if (engine::Transform* win = lobby->transform()->Find("RoomWin")) win->gameObject()->SetActive(true);
  else engine::Log::Warning("MainUI: no RoomWin");
}
