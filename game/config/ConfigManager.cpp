/*
 * Start, guarded by _loaded, runs LoadTables, which passes each file through Read and hands the
 * parsed object to that table's Do. The first failure ends the sequence; tables filled before it
 * keep their rows.
 */
#include "config/ConfigManager.h"

#include "config/CollectConfig.h"
#include "config/EffectConfig.h"
#include "config/ErrorConfig.h"
#include "config/ItemConfig.h"
#include "config/ShopConfig.h"
#include "config/SkinConfig.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "platform/Json.h"
#include "resources/IOCom.h"

bool ConfigManager::_loaded = false;

TB_REGISTER_COMPONENT(ConfigManager)

void ConfigManager::Start() {
  if (_loaded) return;
  // Set before loading, so a failed load also counts and a later Start does not retry.
  _loaded = true;
  LoadTables(engine::Application::streamingAssetsPath());
}

tb::Json ConfigManager::Read(const std::string& path) {
  std::string text = IOCom::Instace().LoadIO(path);
  // With exceptions off, bad syntax yields a discarded value instead of throwing, so it is caught
  // by the check below.
  tb::Json obj = tb::Json::parse(text, nullptr, false);
  if (obj.is_discarded() || !obj.is_object()) {
    engine::Log::Error("Config error " + path + ": " +
                       (text.empty() ? "missing or empty" : "not a JSON object"));
    return nullptr;
  }
  return obj;
}

bool ConfigManager::LoadTables(const std::string& streamingAssets) {
  struct Step {
    const char* file;
    bool (*load)(const tb::Json&, std::string*);
  };
  static const Step steps[] = {
      {"/Config/ItemConfig.json", [](const tb::Json& o, std::string* e) { return ItemConfig::Instance().Do(o, e); }},
      {"/Config/ItemProperty.json", [](const tb::Json& o, std::string* e) { return EffectConfig::Instance().Do(o, e); }},
      {"/Config/ShopConfig.json", [](const tb::Json& o, std::string* e) { return ShopConfig::Instance().Do(o, e); }},
      {"/Config/SkinConfig.json", [](const tb::Json& o, std::string* e) { return SkinConfig::Instance().Do(o, e); }},
      {"/Config/CollectConfig.json", [](const tb::Json& o, std::string* e) { return CollectConfig::Instance().Do(o, e); }},
      {"/Config/ErrorInfo.json", [](const tb::Json& o, std::string* e) { return ErrorConfig::Instance().Do(o, e); }},
  };
  for (const Step& step : steps) {
    std::string path = streamingAssets + step.file;
    tb::Json obj = Read(path);
    // Read has already logged the reason, so no second error line is written here.
    if (obj.is_null()) return false;
    // Given a string, Guard stores its message there instead of logging it; the line below then
    // logs it once, with the path.
    std::string error;
    if (!step.load(obj, &error)) {
      engine::Log::Error("Config error " + path + ": " + error);
      return false;
    }
  }
  return true;
}
