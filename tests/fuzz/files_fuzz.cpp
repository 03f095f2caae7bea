// Fuzzes what the client reads from files in its persistent data folder: downloaded version
// files and the stored settings file. The first byte picks the file; the rest is its text. A
// damaged settings file must leave the settings usable and saveable.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/World.h"
#include "platform/Xml.h"
#include "resources/Download.h"
#include "ui/SoundSet.h"

namespace fs = std::filesystem;

namespace {

struct Rig {
  fs::path dir = fs::temp_directory_path() / ("tb-files-fuzz-" + std::to_string(::getpid()));
  std::unique_ptr<engine::World> world;
  Rig() {
    engine::Log::SetQuiet(true);
    fs::create_directories(dir);
    engine::EngineOptions options;
    options.seed = 7;
    world = std::make_unique<engine::World>(options);
  }
  ~Rig() { fs::remove_all(dir); }
  void Write(const fs::path& path, const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
};

void VersionFile(Rig& rig, const std::string& text) {
  std::string error;
  (void)tb::ParseXml(text, &error);
  const fs::path path = rig.dir / "1.0.4.xml";
  rig.Write(path, text);
  engine::GameObject* holder = engine::GameObject::Create("Download");
  holder->AddComponent<Download>()->DecrypVertionFile(path.string());
  engine::Destroy(holder);
  rig.world->Frame();
}

void StoredSettings(Rig& rig, const std::string& text) {
  const fs::path prefs = rig.dir / "prefs";
  fs::remove_all(prefs);
  fs::create_directories(prefs);
  rig.Write(prefs / "playerprefs.json", text);
  engine::PlayerPrefs::LoadFrom(prefs.string());
  SoundSet::Instance().ReadStored();
  (void)engine::PlayerPrefs::GetString("SOUND");
  engine::PlayerPrefs::SetInt("V3", 4);  // a save after a bad load must still work
  if (engine::PlayerPrefs::GetInt("V3") != 4) std::abort();
  engine::PlayerPrefs::LoadFrom({});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Rig rig;
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) StoredSettings(rig, text);
  else VersionFile(rig, text);
  return 0;
}
