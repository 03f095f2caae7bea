// Fuzzes building objects from scene and template JSON, as a damaged content or download
// file would present it: the input is a scene (with "roots") or a template tree.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "platform/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::unique_ptr<engine::World> world = [] {
    engine::Log::SetQuiet(true);
    engine::EngineOptions options;
    options.seed = 7;
    return std::make_unique<engine::World>(options);
  }();
  const tb::Json json = tb::Json::parse(std::string(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (json.is_discarded()) return 0;
  std::string error;
  if (json.is_object() && json.contains("roots")) {
    engine::BuildRoots(json["roots"], "fuzz.json", error);
  } else {
    engine::Template source("Fuzz/Template", "fuzz.json", json);
    if (engine::GameObject* made = engine::Instantiate(source)) engine::Destroy(made);
  }
  world->Frame();
  for (engine::GameObject* root : world->roots()) engine::Destroy(root);
  world->Frame();
  return 0;
}
