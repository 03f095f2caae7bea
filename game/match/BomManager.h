#pragma once
// Launches the bomb salvos the server orders, keeps the flying bombs by name and removes them
// when they hit, fly out their distance, or another client reports a hit. One per fight scene.
#include <map>
#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class BomManager : public engine::Component {
 public:
  /// The live manager of the fight scene, or null.
  static BomManager* Instance() { return _instance; }

  /// Launches the salvo "Scene_Object/<ground name>_<name>" (`id` is not used); speed in units
  /// per second, `dis` in units. Logs "res <path> is null" when the template is missing.
  void CreateBom(int id, float speed, float dis, const std::string& name);
  /// Destroys the bomb registered under `bomName` and forgets it; nothing for an unknown name.
  void Remove(const std::string& bomName);

  void Awake() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<BomManager>&) {}

  std::map<std::string, engine::Ref<engine::GameObject>> _bomDic;
  int _bomIndex = 0;

 private:
  static BomManager* _instance;
};
