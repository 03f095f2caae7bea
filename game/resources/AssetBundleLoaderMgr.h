#pragma once
// Loads named templates out of asset bundles in the streaming assets folder, with the bundles
// they depend on, through the platform folder's manifest bundle.
//
// Bundle file (our own format): a JSON object {"bundle": name, "assets": {asset name: template
// node, ...}}. The manifest bundle "<platform>/<platform>" holds the asset
// "AssetBundleManifest": {"bundles": {bundle name: {"dependencies": [bundle names]}}}.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"

namespace engine {
class Template;
}

class AssetBundleLoaderMgr : public engine::Component {
 public:
  using Callback = std::function<void(const engine::Template*)>;

  AssetBundleLoaderMgr();
  ~AssetBundleLoaderMgr() override;

  /// The live loader, or null.
  static AssetBundleLoaderMgr* Instance() { return mInstance.get(); }
  static engine::Ref<AssetBundleLoaderMgr> mInstance;

  void Awake() override;
  void OnDestroy() override;

  /// Loads the asset `name` (a bundle path without the extension, "ui/shop") with its
  /// dependencies over the next frames and calls back with it; null (with a log line) when the
  /// manifest, a bundle or the asset is missing or malformed. The template stays owned by this
  /// loader for its lifetime.
  void LoadAssetBundle(const std::string& name, Callback callback);

  /// The platform folder: "Windows", "OSX", "IOS", "Android", and "Linux" for this one.
  static std::string GetRuntimePlatform();

  /// Number of bundle files read so far (manifest included).
  int BundleReads() const { return _reads; }

  std::string m_assetPath;  ///< the streaming assets folder, set before the first frame
  std::string assetTail;    ///< bundle file extension, ".bundle"

 private:
  engine::Routine Flow(std::string name, Callback callback);
  std::vector<std::unique_ptr<engine::Template>> _kept;  // assets kept after their bundle is unloaded
  int _reads = 0;
};
