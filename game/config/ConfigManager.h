#pragma once
// Loads the six configuration tables from the streaming assets folder, once per run, before
// its first frame. Put it on an object of the first scene: the first server response already
// consults the error table.
#include <string>

#include "engine/GameObject.h"
#include "engine/JsonFwd.h"
#include "engine/Registry.h"

class ConfigManager : public engine::Component {
 public:
  /// Set before the first table is read; a second loader (another scene, a reload) reads nothing.
  static bool _loaded;

  void Start() override;

  /// Reads the file through IOCom::LoadIO and parses it; the top-level object, or null (with an
  /// error line) when the text is empty or not a JSON object.
  static engine::Json Read(const std::string& path);

  /// Loads the six files below `streamingAssets` in their fixed order into the tables; stops at
  /// the first file that is missing, malformed or holds a value of the wrong kind. True when all
  /// six loaded. Does not look at `_loaded`.
  static bool LoadTables(const std::string& streamingAssets);

  static void Reflect(engine::TypeBuilder<ConfigManager>&) {}
};
