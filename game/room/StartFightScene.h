#pragma once
// End of the lobby's start countdown: the lobby changes to the fight.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class StartFightScene : public engine::Component {
 public:
  void StartChangeFight();
  static void Reflect(engine::TypeBuilder<StartFightScene>& t) { t.Method("StartChangeFight", &StartFightScene::StartChangeFight); }
};
