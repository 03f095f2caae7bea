/*
 * Replaces the current scene: it destroys the roots that are not persistent, then reads the new
 * scene's JSON and builds its roots. The old scene is gone before the file is read, so a failed
 * load leaves just the persistent objects. A scene without "roots" loads as empty.
 */
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "engine/World.h"

namespace engine {

bool World::LoadSceneNow(const std::string& name) {
  // Everything not kept by DontDestroyOnLoad goes with the old scene.
  std::vector<Ref<GameObject>> old;
  for (GameObject* r : roots())
    if (!r->persistent_) old.emplace_back(r);
  for (auto& r : old)
    if (r) DestroyNow(r.get());
  CompactBehaviours();

  std::string file = options_.contentRoot + "/Scenes/" + name + ".json";
  std::string text;
  if (!Resources::ReadWholeFile(file, text)) {
    Log::Error("Scene load error: no scene " + name + " (" + file + ")");
    return false;
  }
  Json scene = Json::parse(text, nullptr, false);
  if (scene.is_discarded() || !scene.is_object()) {
    Log::Error("Scene load error in " + file + ": not a JSON object");
    return false;
  }
  activeScene = name;
  std::string error;
  auto roots = scene.find("roots");
  if (roots != scene.end() && !BuildRoots(*roots, file, error)) {
    Log::Error("Scene load error in " + file + ": " + error);
    return false;
  }
  Log::Info("Scene loaded: " + name);
  return true;
}

}  // namespace engine
