#pragma once
// The lobby screen. This part holds what the room join needs: showing the room window.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class MainUI : public engine::Component {
 public:
  /// The live lobby, null outside the lobby scene.
  static MainUI* Instance() { return _instance; }

  /// Opens the room window of the live lobby ("RoomWin" below it); nothing without a lobby.
  static void ShowRoomWin();

  void Awake() override;
  void OnDestroy() override;

  static void Reflect(engine::TypeBuilder<MainUI>&) {}

  /// The room window has been opened since the lobby was created.
  bool _roomWinShown = false;

 private:
  static MainUI* _instance;
};
