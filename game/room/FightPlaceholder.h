#pragma once
// Stands in for the match controller in the fight scene until the match is built: reports
// loading done, starts the room's countdown on "onTimeStart", ends the room on "onGameEnd" and
// returns through the loading cover to the lobby.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class FightPlaceholder : public engine::Component {
 public:
  void Start() override;
  /// The cover has closed over the end of the match: back to the lobby.
  void BackToLobby();
  static void Reflect(engine::TypeBuilder<FightPlaceholder>& t) { t.Method("BackToLobby", &FightPlaceholder::BackToLobby); }
};
