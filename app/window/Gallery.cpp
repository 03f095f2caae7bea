#include "Gallery.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/Animator.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Template.h"

namespace tb::app {
namespace {

using engine::GameObject;
using engine::Vector3;

/// Clips a body can play in the viewer, Up and Down walk them.
const char* const kClips[] = {"Idle", "Run", "Skill", "SkillRun", "Blown", "Fly", "Drop", "Out", "Win"};
/// World units between two bodies of the row.
constexpr float kSpacing = 1.1f;

/// The tint alpha of see-through bodies (as the game's after-images).
constexpr float kSeeThrough = 0.45f;

/// The lobby model of `skin` under `parent`, facing the viewer, playing `clip`, with the
/// viewer's effect ("see-through", "glow" or none).
GameObject* Body(const GallerySkin& skin, engine::Transform* parent, Vector3 at, const std::string& clip,
                 const std::string& effect = "") {
  const engine::Template* t = engine::Resources::LoadTemplate(skin.model);
  if (!t) {
    engine::Log::Warning("Gallery: no model " + skin.model);
    return nullptr;
  }
  GameObject* go = engine::Instantiate(*t, parent);
  go->transform()->SetLocalPosition(at);
  if (auto* animator = go->GetComponentInChildren<engine::Animator>()) animator->Play(clip);
  if (effect == "see-through")
    for (auto* r : go->GetComponentsInChildren<engine::MeshRenderer>()) r->color.a = kSeeThrough;
  if (effect == "glow") go->AddComponent("ShaderGlow");
  return go;
}

GameObject* MakeCamera(Vector3 at, bool orthographic, float size, engine::Color background) {
  GameObject* go = GameObject::Create("Camera");
  go->tag = "MainCamera";
  go->transform()->SetPosition(at);
  auto* cam = go->AddComponent<engine::Camera>();
  cam->orthographic = orthographic;
  cam->orthographicSize = size;
  cam->fieldOfView = 30;
  cam->backgroundColor = background;
  return go;
}

/// The viewer's state: which page (0: every role, k: the skins of role k - 1) and clip.
class GalleryView : public engine::Component {
 public:
  const GallerySkins* skins = nullptr;
  std::string effect;
  void Start() override { Show(); }
  void Update() override {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    if (!keys) return;
    auto pressed = [&](SDL_Scancode code, bool& was) {
      bool now = keys[code] != 0, edge = now && !was;
      was = now;
      return edge;
    };
    const int pages = static_cast<int>(skins->size()) + 1;
    const int clips = static_cast<int>(std::size(kClips));
    bool change = false;
    if (pressed(SDL_SCANCODE_RIGHT, right_)) page_ = (page_ + 1) % pages, change = true;
    if (pressed(SDL_SCANCODE_LEFT, left_)) page_ = (page_ + pages - 1) % pages, change = true;
    if (pressed(SDL_SCANCODE_UP, up_)) clip_ = (clip_ + 1) % clips, change = true;
    if (pressed(SDL_SCANCODE_DOWN, down_)) clip_ = (clip_ + clips - 1) % clips, change = true;
    if (change) Show();
  }
  void SetClip(const std::string& name) {
    auto found = std::find(std::begin(kClips), std::end(kClips), name);
    clip_ = found == std::end(kClips) ? 1 : static_cast<int>(found - std::begin(kClips));
  }

 private:
  void Show() {
    engine::Transform* row = transform();
    for (int i = 0; i < row->childCount(); ++i) engine::Destroy(row->GetChild(i)->gameObject());
    const GallerySkins& roles = *skins;
    std::vector<const GallerySkin*> shown;
    if (page_ == 0)
      for (const auto& role : roles) shown.push_back(role.empty() ? nullptr : &role.front());
    else
      for (const GallerySkin& s : roles[page_ - 1]) shown.push_back(&s);
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i]) Body(*shown[i], row, {(static_cast<float>(i) - (shown.size() - 1) * 0.5f) * kSpacing, 0, 0}, kClips[clip_],
                        effect);
    engine::Log::Info(std::string("Gallery: ") + (page_ == 0 ? "every role" : "the skins of role " + std::to_string(page_ - 1)) +
                      ", clip " + kClips[clip_]);
  }
  int page_ = 0, clip_ = 1;
  bool left_ = false, right_ = false, up_ = false, down_ = false;
};

/// The looks of the templates below Item_2.0/ and Scene_Object/ (items, coins, boxes, bombs,
/// effects), in path order: each node that has a renderer, alone with its renderers and its
/// turning, without scripts or colliders.
std::vector<std::unique_ptr<engine::Template>> ItemLooks() {
  namespace fs = std::filesystem;
  const fs::path resources = engine::Application::contentPath() + "/Resources";
  std::vector<std::string> paths;
  for (const char* dir : {"DynamicLoad/Item_2.0", "DynamicLoad/Scene_Object"}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(resources / dir, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".json") paths.push_back(it->path().lexically_relative(resources).replace_extension().generic_string());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::unique_ptr<engine::Template>> looks;
  std::function<void(const engine::Json&, const std::string&)> walk = [&](const engine::Json& node, const std::string& path) {
    engine::Json look = {{"name", node.value("name", "")}, {"components", engine::Json::array()}};
    bool drawn = false;
    for (const auto& c : node.value("components", engine::Json::array())) {
      std::string type = c.value("type", "");
      drawn = drawn || type == "MeshRenderer";
      if (type == "MeshRenderer" || type == "RotateMe") look["components"].push_back(c);
    }
    if (drawn) looks.push_back(std::make_unique<engine::Template>(path, path, std::move(look)));
    for (const auto& child : node.value("children", engine::Json::array())) walk(child, path);
  };
  for (const std::string& path : paths)
    if (const engine::Template* t = engine::Resources::LoadTemplate(path)) walk(t->root(), path);
  return looks;
}

/// The item looks in rows on a patch of arena ground.
class ItemGrid : public engine::Component {
 public:
  static constexpr int kColumns = 12;
  static constexpr float kCell = 1.8f;
  void Start() override {
    looks_ = ItemLooks();
    const int columns = std::clamp(static_cast<int>(looks_.size()), 1, kColumns);
    const int rows = (static_cast<int>(looks_.size()) + columns - 1) / columns;
    GameObject* ground = GameObject::Create("Ground");
    ground->transform()->SetParent(transform());
    auto* patch = ground->AddComponent<engine::MeshRenderer>();
    patch->mesh = "Box";
    patch->size = {columns * kCell + 1, 0.5f, rows * kCell + 1};
    patch->center = {0, -0.25f, 0};
    patch->color = {0.86f, 0.8f, 0.64f, 1};
    std::string order;
    for (size_t i = 0; i < looks_.size(); ++i) {
      GameObject* go = engine::Instantiate(*looks_[i], transform());
      if (!go) continue;
      const float col = static_cast<float>(i % columns), row = static_cast<float>(i / columns);
      go->transform()->SetLocalPosition({(col - (columns - 1) * 0.5f) * kCell, 0, ((rows - 1) * 0.5f - row) * kCell});
      order += (i ? ", " : "") + looks_[i]->path().substr(looks_[i]->path().rfind('/') + 1) + "/" + go->name;
    }
    engine::Log::Info("Gallery: " + std::to_string(looks_.size()) + " looks, by rows: " + order);
  }

 private:
  std::vector<std::unique_ptr<engine::Template>> looks_;
};

/// Shows one skin at a time for the portraits; the frame callback reads what it shows.
struct PortraitJob {
  struct Picture {
    std::string file;  // below the portraits folder
    const GallerySkin* skin;
    bool close;  // the head and shoulders, else the whole body
    engine::Color background;
  };
  std::vector<Picture> pictures;
  size_t next = 0;
  int settle = 0;  // frames the current picture has been shown
  GameObject* body = nullptr;
  GameObject* camera = nullptr;
  bool failed = false;
};

engine::Color TagColour(const std::string& tag, float k) {
  static const std::pair<const char*, engine::Color> kTags[] = {
      {"white", {0.95f, 0.95f, 0.95f, 1}}, {"yellow", {1, 0.85f, 0.2f, 1}}, {"blue", {0.3f, 0.55f, 1, 1}},
      {"green", {0.35f, 0.8f, 0.35f, 1}},  {"purple", {0.65f, 0.4f, 0.9f, 1}}, {"red", {0.95f, 0.3f, 0.3f, 1}}};
  for (auto& [name, c] : kTags)
    if (tag == name) return {c.r * k, c.g * k, c.b * k, 1};
  return {0.8f * k, 0.8f * k, 0.8f * k, 1};
}

/// The square of the picture a portrait shows, in pixels: around the body's bounding box (the
/// pixels that differ from `background`), its top part for a head picture, all of it else.
struct Frame {
  int x = 0, y = 0, side = 1;
};
Frame FrameBody(const std::vector<unsigned char>& rgba, int width, int height, engine::Color background, bool close) {
  int left = width, right = -1, top = height, bottom = -1;
  const int bg[3] = {static_cast<int>(background.r * 255 + 0.5f), static_cast<int>(background.g * 255 + 0.5f),
                     static_cast<int>(background.b * 255 + 0.5f)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      if (std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) <= 12) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  if (right < left) return {0, 0, std::min(width, height)};
  int w = right - left + 1, h = bottom - top + 1;
  Frame f;
  f.side = std::min(std::min(width, height), close ? w * 11 / 10 : std::max(w, h) * 11 / 10);
  f.x = std::clamp((left + right) / 2 - f.side / 2, 0, width - f.side);
  f.y = std::clamp(close ? top - f.side / 25 : (top + bottom) / 2 - f.side / 2, 0, height - f.side);
  return f;
}

/// The framed square averaged down to `side` x `side` RGB pixels.
std::vector<unsigned char> Shrink(const std::vector<unsigned char>& rgba, int width, Frame f, int side) {
  std::vector<unsigned char> out(static_cast<size_t>(side) * side * 3);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      int ax = f.x + x * f.side / side, bx = std::max(ax + 1, f.x + (x + 1) * f.side / side);
      int ay = f.y + y * f.side / side, by = std::max(ay + 1, f.y + (y + 1) * f.side / side);
      for (int c = 0; c < 3; ++c) {
        long sum = 0, n = 0;
        for (int yy = ay; yy < by; ++yy)
          for (int xx = ax; xx < bx; ++xx, ++n) sum += rgba[(static_cast<size_t>(yy) * width + xx) * 4 + c];
        out[(static_cast<size_t>(y) * side + x) * 3 + c] = static_cast<unsigned char>(sum / n);
      }
    }
  return out;
}

}  // namespace

int RunGallery(engine::World& world, const GalleryOptions& gallery, const GallerySkins& skins,
               const std::function<bool()>& keepRunning, WindowOptions window) {
  if (gallery.items) {
    // The match camera's look at the arena: 50 degrees down from 38.2 units away.
    const float pitch = 50, distance = 38.2f / std::max(gallery.zoom, 0.1f);
    GameObject* cam = MakeCamera({0, distance * std::sin(pitch * engine::kDeg2Rad), -distance * std::cos(pitch * engine::kDeg2Rad)},
                                 false, 0, {0.55f, 0.78f, 0.95f, 1});
    cam->transform()->SetRotation(engine::Quaternion::Euler(pitch, 0, 0));
    GameObject::Create("Gallery")->AddComponent<ItemGrid>();
  } else {
    if (skins.empty()) return engine::Log::Error("Gallery: no skins"), 1;
    MakeCamera({0, 0.7f, -20}, true, 3.8f, {0.82f, 0.86f, 0.9f, 1});
    auto* view = GameObject::Create("Gallery")->AddComponent<GalleryView>();
    view->skins = &skins;
    view->SetClip(gallery.clip);
    view->effect = gallery.effect;
  }
  if (!RunWindow(world, keepRunning, window)) {
    engine::Log::Error("Gallery: no display");
    return 1;
  }
  return 0;
}

int RenderPortraits(engine::World& world, const GalleryOptions& gallery, const GallerySkins& skins) {
  PortraitJob job;
  for (const auto& role : skins)
    for (const GallerySkin& s : role) {
      job.pictures.push_back({s.head, &s, true, TagColour(s.color, 0.8f)});
      job.pictures.push_back({s.head2, &s, false, TagColour(s.color, 1.0f)});
      job.pictures.push_back({s.headpic, &s, true, {0.93f, 0.94f, 0.96f, 1}});
    }
  GameObject* stage = GameObject::Create("Portrait");
  auto show = [&] {
    // Both go at the end of the frame; the next picture is read two frames later.
    if (job.body) engine::Destroy(job.body);
    if (job.camera) engine::Destroy(job.camera);
    const PortraitJob::Picture& p = job.pictures[job.next];
    job.body = Body(*p.skin, stage->transform(), {}, "Idle");
    // The rest pose: the same picture whatever the frame times were.
    if (job.body)
      if (auto* animator = job.body->GetComponentInChildren<engine::Animator>()) animator->speed = 0;
    // The whole body in view; the picture is framed on it afterwards.
    job.camera = MakeCamera({0, 0.72f, -20}, true, 0.82f, p.background);
    job.settle = 0;
  };
  show();
  WindowOptions window;
  window.width = 1280;
  window.height = 720;
  window.framePixels = [&](const std::vector<unsigned char>& rgba, int width, int height) {
    // The picture set up before this frame is in it once a frame has passed.
    if (job.next >= job.pictures.size() || ++job.settle < 2) return;
    const PortraitJob::Picture& p = job.pictures[job.next];
    std::filesystem::path file = std::filesystem::path(gallery.portraitsDir) / (p.file + ".png");
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::vector<unsigned char> square = Shrink(rgba, width, FrameBody(rgba, width, height, p.background, p.close), 128);
    if (!stbi_write_png(file.c_str(), 128, 128, 3, square.data(), 128 * 3)) {
      engine::Log::Error("Portraits: cannot write " + file.string());
      job.failed = true;
    }
    if (++job.next < job.pictures.size()) show();
  };
  if (job.pictures.empty()) return engine::Log::Error("Portraits: no skins"), 1;
  bool shown = RunWindow(world, [&] { return !job.failed && job.next < job.pictures.size(); }, window);
  if (!shown) return engine::Log::Error("Portraits: no display"), 1;
  if (job.failed) return 1;
  engine::Log::Info("Portraits: " + std::to_string(job.pictures.size()) + " pictures below " + gallery.portraitsDir);
  return 0;
}

}  // namespace tb::app
