/*
 * Turns the loaded skin table into one list of prefixed asset paths per role.
 */
#include "GallerySkins.h"

#include "config/ConfigManager.h"
#include "config/SkinConfig.h"
#include "engine/Application.h"

namespace tb::app {

GallerySkins SkinsForGallery() {
  GallerySkins out;
  if (!ConfigManager::LoadTables(engine::Application::streamingAssetsPath())) return out;
  for (const auto& role : SkinConfig::Instance().GetAll()) {
    // Added before its skins are read, so a role without any keeps its index.
    auto& skins = out.emplace_back();
    for (const STUIdMat& s : role)
      skins.push_back({"DynamicLoad/" + s.uiprefab, "DynamicLoad/" + s.head, "DynamicLoad/" + s.head2, "DynamicLoad/" + s.headpic, s.color});
  }
  return out;
}

}  // namespace tb::app
