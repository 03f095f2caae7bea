/*
 * Fills a pool with inactive copies of the listed prefabs at start, and hands out instances on
 * request. LoadNext loads the list one asset at a time, each callback starting the next. AddLoad
 * clones a pooled object at once when there is one; otherwise it loads the bundle and calls back
 * later.
 */
#include "resources/TestAssetBundleLoader.h"

#include "engine/Log.h"
#include "engine/Template.h"
#include "resources/AssetBundleLoaderMgr.h"

engine::Ref<TestAssetBundleLoader> TestAssetBundleLoader::_instance;

TB_REGISTER_COMPONENT(TestAssetBundleLoader)

namespace {
// Pool keys are the last path part: "ui/shop" gives "shop". Paths ending in the same name share
// one entry.
std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

void TestAssetBundleLoader::Start() {
  _instance = this;
  LoadNext(0);
}

void TestAssetBundleLoader::OnDestroy() {
  if (_instance.get() == this) _instance.reset();
}

// An entry whose reference is empty counts as not pooled, so AddLoad loads the asset again.
bool TestAssetBundleLoader::Pooled(const std::string& name) const {
  auto it = _pool.find(name);
  return it != _pool.end() && it->second;
}

void TestAssetBundleLoader::LoadNext(size_t index) {
  if (index >= _addPrefab.size()) {
    engine::Log::Info("all finished");
    return;
  }
  AssetBundleLoaderMgr* mgr = AssetBundleLoaderMgr::Instance();
  if (!mgr) {
    engine::Log::Error("TestAssetBundleLoader: no AssetBundleLoaderMgr");
    return;
  }
  engine::Ref<TestAssetBundleLoader> self(this);
  std::string path = _addPrefab[index];
  // The callback may run after this component is gone, so it holds a Ref and tests it before use.
  mgr->LoadAssetBundle(path, [self, path, index](const engine::Template* asset) {
    if (!self) return;
    if (asset) {
      // Pooled copies wait inactive under the loader until handed out.
      engine::GameObject* copy = engine::Instantiate(*asset, self->transform());
      if (copy) {
        copy->SetActive(false);
        self->_pool[NameOf(path)] = copy;
      }
    }
    // Continues after a failed asset too, so one missing bundle does not stop the rest.
    self->LoadNext(index + 1);
  });
}

void TestAssetBundleLoader::AddLoad(const std::string& path, engine::Transform* parent, EndFun endfun) {
  std::string name = NameOf(path);
  if (Pooled(name)) {
    engine::GameObject* copy = engine::Instantiate(*_pool[name].get(), parent);
    if (!copy) return;
    copy->SetActive(true);
    if (endfun) endfun(copy);
    return;
  }
  AssetBundleLoaderMgr* mgr = AssetBundleLoaderMgr::Instance();
  if (!mgr) {
    engine::Log::Error("TestAssetBundleLoader: no AssetBundleLoaderMgr");
    return;
  }
  engine::Ref<TestAssetBundleLoader> self(this);
  engine::Ref<engine::Transform> parentRef(parent);
  // hadParent tells a parent destroyed during the load from a call made without one, as parentRef
  // is empty in both cases.
  mgr->LoadAssetBundle(path, [self, name, parentRef, hadParent = parent != nullptr, endfun](const engine::Template* asset) {
    if (!self || !asset) return;
    if (hadParent && !parentRef) return;  // the parent went while the bundle was read
    // Instantiating under the parent keeps the template's own anchored position.
    engine::GameObject* copy = engine::Instantiate(*asset, parentRef.get());
    if (!copy) return;
    self->_pool[name] = copy;
    if (endfun) endfun(copy);
  });
}
