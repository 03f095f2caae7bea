/*
 * Collects garbage before the next scene starts loading in the background.
 */
#include "resources/Load.h"

#include "engine/Application.h"
#include "engine/World.h"

std::string Load::_loadSceneName = "FightScene";

TB_REGISTER_COMPONENT(Load)

void Load::Start() {
  engine::CollectGarbage();
  engine::SceneManager::LoadSceneAsync(_loadSceneName);
}
