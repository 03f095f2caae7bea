#pragma once
// Preloads a list of bundle objects into a pool before its first frame and hands out copies.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class TestAssetBundleLoader : public engine::Component {
 public:
  using EndFun = std::function<void(engine::GameObject*)>;

  static TestAssetBundleLoader* Instance() { return _instance.get(); }

  void Start() override;
  void OnDestroy() override;

  /// A copy of the object at bundle path `path` under `parent`, handed to `endfun`: from the
  /// pool when it holds the name (no bundle read), otherwise loaded, pooled and handed out.
  /// Nothing is handed out when the bundle object cannot be loaded.
  void AddLoad(const std::string& path, engine::Transform* parent, EndFun endfun);

  /// Whether the pool holds a live object under `name` (the part of a path after the last "/").
  bool Pooled(const std::string& name) const;

  std::vector<std::string> _addPrefab;  ///< bundle paths preloaded in order (scene data)

  static void Reflect(engine::TypeBuilder<TestAssetBundleLoader>& t) { t.Field("_addPrefab", &TestAssetBundleLoader::_addPrefab); }

 private:
  void LoadNext(size_t index);
  static engine::Ref<TestAssetBundleLoader> _instance;
  std::map<std::string, engine::Ref<engine::GameObject>> _pool;
};
