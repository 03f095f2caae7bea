/*
 * Loads one object from JSON bundle files below the streaming assets folder and hands it to a
 * callback as a template. LoadAssetBundle starts the coroutine Flow, which reads the platform's
 * manifest bundle, then the bundles the wanted one depends on, and last the object's own bundle,
 * one file at a time. Awake has to run first, because it sets the folder that Flow builds its URLs
 * from. Loaded templates are owned by _kept, and the callback receives a plain pointer into it, or
 * null when a step fails.
 */
#include "resources/AssetBundleLoaderMgr.h"

#include <set>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/Template.h"
#include "platform/Json.h"
#include "resources/IOCom.h"

engine::Ref<AssetBundleLoaderMgr> AssetBundleLoaderMgr::mInstance;

TB_REGISTER_COMPONENT(AssetBundleLoaderMgr)

namespace {

// A bundle file's parsed text, or null with a log line.
tb::Json ParseBundle(const std::string& url, const std::string& text) {
  // Parsing with exceptions off turns bad or empty text into a discarded value, which the next
  // line catches.
  tb::Json j = tb::Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("assets") || !j["assets"].is_object()) {
    engine::Log::Error("AssetBundle " + url + ": " + (text.empty() ? "missing" : "not a bundle"));
    return nullptr;
  }
  return j;
}

// Every bundle `name` depends on, directly or not, each once, in the order first met.
void CollectDependencies(const tb::Json& bundles, const std::string& name, std::vector<std::string>& out,
                         std::set<std::string>& seen) {
  // A bundle the manifest does not list counts as having no dependencies.
  auto it = bundles.find(name);
  if (it == bundles.end() || !it->is_object()) return;
  auto deps = it->find("dependencies");
  if (deps == it->end() || !deps->is_array()) return;
  for (const auto& d : *deps) {
    if (!d.is_string()) continue;
    std::string dep = d.get<std::string>();
    // The name is marked as seen before the recursion, so bundles that depend on each other cannot
    // loop. If a needs b and d, and b needs c, the result is b, c, d.
    if (dep == name || !seen.insert(dep).second) continue;
    out.push_back(dep);
    CollectDependencies(bundles, dep, out, seen);
  }
}

}  // namespace

AssetBundleLoaderMgr::AssetBundleLoaderMgr() : assetTail(".bundle") {}
AssetBundleLoaderMgr::~AssetBundleLoaderMgr() = default;

void AssetBundleLoaderMgr::Awake() {
  mInstance = this;
  m_assetPath = engine::Application::streamingAssetsPath();
}

void AssetBundleLoaderMgr::OnDestroy() {
  // An instance that registered later stays in place when an older one is destroyed.
  if (mInstance.get() == this) mInstance.reset();
}

std::string AssetBundleLoaderMgr::GetRuntimePlatform() {
#if defined(_WIN32)
  return "Windows";
#elif defined(__ANDROID__)
  return "Android";
#elif defined(__APPLE__)
  return "OSX";
#else
  // An empty folder name would make the manifest path the platform folder itself.
  return "Linux";
#endif
}

void AssetBundleLoaderMgr::LoadAssetBundle(const std::string& name, Callback callback) {
  StartCoroutine(Flow(name, std::move(callback)));
}

// Takes its arguments by value, since the coroutine outlives the call and references to the
// caller's strings could dangle after the first wait.
engine::Routine AssetBundleLoaderMgr::Flow(std::string name, Callback callback) {
  const std::string platform = GetRuntimePlatform();
  const std::string folder = "file://" + m_assetPath + "/" + platform + "/";
  // Must be worked out before the tail is added: "ui/Shop" gives the asset "Shop" in the file
  // "ui/Shop.bundle".
  const std::string assetName = [&] {
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
  }();
  name += assetTail;

  // One bundle read: a request for the file URL, waited for over the next frames.
  std::unique_ptr<IOCom::Request> request;
  auto start = [&](const std::string& url) {
    ++_reads;
    request = IOCom::Instace().Open(url);
  };
  // A request that could not be opened counts as done; its text is then empty and ParseBundle logs
  // it as missing instead of the wait never ending.
  auto done = [&] { return !request || request->Done(); };
  auto text = [&] { return request ? request->Text() : std::string(); };

  // The manifest: the platform folder's own bundle.
  std::string url = folder + platform;
  start(url);
  co_await engine::WaitUntil{done};
  tb::Json manifestBundle = ParseBundle(url, text());
  // Points into manifestBundle, so that value has to stay alive and unchanged while the
  // dependencies are collected.
  const tb::Json* manifest = nullptr;
  if (!manifestBundle.is_null()) {
    auto it = manifestBundle["assets"].find("AssetBundleManifest");
    if (it != manifestBundle["assets"].end() && it->is_object() && it->contains("bundles") &&
        (*it)["bundles"].is_object())
      manifest = &(*it)["bundles"];
    else
      engine::Log::Error("AssetBundle " + url + ": no AssetBundleManifest");
  }
  if (!manifest) {
    if (callback) callback(nullptr);
    co_return;
  }

  std::vector<std::string> dependencies;
  // Starting with the wanted bundle keeps it out of its own dependency list when a cycle leads
  // back to it.
  std::set<std::string> seen{name};
  CollectDependencies(*manifest, name, dependencies, seen);
  for (const std::string& dep : dependencies) {
    url = folder + dep;
    start(url);
    co_await engine::WaitUntil{done};
    tb::Json bundle = ParseBundle(url, text());
    if (bundle.is_null()) {
      // One unreadable dependency ends the whole load; templates kept from earlier ones stay in
      // _kept.
      if (callback) callback(nullptr);
      co_return;
    }
    for (auto& [asset, node] : bundle["assets"].items())
      _kept.push_back(std::make_unique<engine::Template>(dep + "/" + asset, url, node));
  }

  // Every dependency is in; now the object's own bundle.
  url = folder + name;
  start(url);
  co_await engine::WaitUntil{done};
  tb::Json bundle = ParseBundle(url, text());
  request.reset();
  const engine::Template* asset = nullptr;
  if (!bundle.is_null()) {
    auto it = bundle["assets"].find(assetName);
    if (it != bundle["assets"].end() && it->is_object()) {
      // Each template has its own allocation, so the pointer given out stays valid when _kept
      // grows.
      _kept.push_back(std::make_unique<engine::Template>(name + "/" + assetName, url, *it));
      asset = _kept.back().get();
    } else {
      engine::Log::Error("AssetBundle " + url + ": no asset " + assetName);
    }
  }
  if (callback) callback(asset);
}
