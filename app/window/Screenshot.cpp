#include "Screenshot.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Settings.h"
#include "engine/UI.h"
#include "engine/World.h"

namespace tb::app {
namespace {

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    // JSON strings may not hold raw control characters, so they are dropped: a line break between
    // "a" and "b" leaves "ab". The cast matters where char is signed, as UTF-8 bytes above 0x7F
    // would be negative and vanish too.
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"";
}

std::string PathOf(const engine::GameObject& go) {
  std::string path = go.name;
  for (engine::Transform* p = go.transform()->parent(); p; p = p->parent()) path = p->gameObject()->name + "/" + path;
  return path;
}

/// Account of the image: the image's own pixels, origin top left.
class Account {
 public:
  Account(int height, gl::Viewport view, const std::map<const engine::Text*, engine::Rect>& inked)
      : height_(height), view_(view), inked_(inked) {
    for (engine::Canvas* canvas : engine::UI::RootCanvases()) {
      canvasFirst_.emplace(canvas, static_cast<int>(order_.size()));
      for (engine::Graphic* g : engine::UI::GraphicsInDrawOrder(*canvas)) order_.emplace(g, static_cast<int>(order_.size()));
    }
  }

  void Walk(engine::GameObject& go) {
    if (!go.activeInHierarchy()) return;
    engine::Camera* cam = engine::Camera::main();
    if (cam && go.layer == ground_ && go.GetComponent<engine::MeshRenderer>()) {
      // The arena's extent: the projected points of its tiles.
      engine::Vector3 s = cam->WorldToScreenPoint(go.transform()->position());
      if (s.z > 0) {
        const float x = view_.x + s.x, y = height_ - (view_.y + s.y);
        arena_[0] = std::min(arena_[0], x), arena_[1] = std::min(arena_[1], y);
        arena_[2] = std::max(arena_[2], x), arena_[3] = std::max(arena_[3], y);
      }
    }
    for (auto* body : go.GetComponents<engine::SkinnedMeshRenderer>()) {
      if (!cam || !body->enabled()) continue;
      engine::Vector3 s = cam->WorldToScreenPoint(go.transform()->TransformPoint(body->center));
      if (s.z <= 0) continue;
      std::ostringstream o;
      engine::Transform* root = go.transform();
      while (root->parent()) root = root->parent();
      o << "{\"path\": " << Quoted(PathOf(go)) << ", \"layer\": " << Quoted(engine::LayerMask::LayerToName(go.layer))
        << ", \"rootLayer\": " << Quoted(engine::LayerMask::LayerToName(root->gameObject()->layer))
        << ", \"point\": [" << view_.x + s.x << ", " << height_ - (view_.y + s.y) << "], \"color\": [" << body->color.r << ", "
        << body->color.g << ", " << body->color.b << ", " << body->color.a << "], \"material\": " << Quoted(body->material)
        << ", \"mesh\": " << Quoted(body->mesh) << "}";
      bodies_.push_back(o.str());
    }
    if (auto* canvas = go.GetComponent<engine::Canvas>(); canvas && canvasFirst_.count(canvas)) lastOrder_ = canvasFirst_.at(canvas) - 1;
    for (engine::Graphic* g : go.GetComponents<engine::Graphic>())
      if (auto at = order_.find(g); at != order_.end()) lastOrder_ = at->second;
    if (auto* rt = go.GetComponent<engine::RectTransform>()) {
      auto* text = go.GetComponent<engine::Text>();
      auto* image = go.GetComponent<engine::Image>();
      if (auto* button = go.GetComponent<engine::Button>(); button && button->isActiveAndEnabled()) {
        auto* label = go.GetComponentInChildren<engine::Text>();
        buttons_.push_back(Element(go, *rt, "text", label ? label->text : ""));
      }
      if (text && text->isActiveAndEnabled() && !text->text.empty()) {
        std::string element = Element(go, *rt, "text", text->text);
        if (auto ink = inked_.find(text); ink != inked_.end()) {
          const engine::Rect& r = ink->second;
          std::ostringstream o;
          o << "\"ink\": [" << view_.x + r.x << ", " << height_ - (view_.y + r.y + r.height) << ", " << r.width << ", " << r.height << "]";
          Add(element, o.str());
        }
        texts_.push_back(Ordered(element, text));
      }
      if (image && image->isActiveAndEnabled() && image->sprite())
        images_.push_back(Ordered(Element(go, *rt, "sprite", image->spriteName), image));
      // An image without a picture is drawn as a plain rectangle of its colour.
      if (image && image->isActiveAndEnabled() && !image->sprite() && image->color.a > 0) {
        std::string element = Element(go, *rt, "sprite", image->spriteName);
        std::ostringstream o;
        o << "\"color\": [" << image->color.r << ", " << image->color.g << ", " << image->color.b << ", " << image->color.a << "]";
        Add(element, o.str());
        plain_.push_back(Ordered(element, image));
      }
      // Models under UI elements are placed by the canvas, not by the camera.
      if (go.GetComponent<engine::Canvas>()) return;
    }
    engine::Transform* t = go.transform();
    auto* rt = go.GetComponent<engine::RectTransform>();
    for (int i = 0; i < t->childCount(); ++i) {
      engine::GameObject& child = *t->GetChild(i)->gameObject();
      // A model on a UI element is drawn in its place among the element's children. The
      // element's rectangle stands for the model's; "after": the place in the drawing of the
      // first graphic drawn after the model.
      if (rt && !child.GetComponent<engine::RectTransform>() && child.activeInHierarchy()) {
        std::string element = Element(child, *rt, "name", child.name);
        Add(element, "\"after\": " + std::to_string(lastOrder_ + 1));
        models_.push_back(element);
      }
      Walk(child);
    }
  }

  /// A UI element's rectangle in image pixels and one named text of it.
  std::string Element(const engine::GameObject& go, const engine::RectTransform& rt, const char* key, const std::string& value) const {
    engine::Rect r = rt.GetScreenRect();
    std::ostringstream o;
    // With y up, r.y is the lower edge, so the height is added before the flip to get the top
    // edge: y 100 and height 40, in a view at y 50 of a 1000 pixel image, give 810.
    o << "{\"path\": " << Quoted(PathOf(go)) << ", \"rect\": [" << view_.x + r.x << ", " << height_ - (view_.y + r.y + r.height)
      << ", " << r.width << ", " << r.height << "], \"" << key << "\": " << Quoted(value) << "}";
    return o.str();
  }

  /// Adds `member` ("name": value) to the JSON object `element`.
  static void Add(std::string& element, const std::string& member) { element.insert(element.size() - 1, ", " + member); }
  /// `element` with "order": its graphic's place in the drawing (later ones are drawn over earlier ones).
  std::string Ordered(std::string element, const engine::Graphic* g) const {
    if (auto at = order_.find(g); at != order_.end()) Add(element, "\"order\": " + std::to_string(at->second));
    return element;
  }

  std::string Json(int width) const {
    std::ostringstream o;
    o << "{\n  \"scene\": " << Quoted(engine::SceneManager::GetActiveSceneName()) << ",\n  \"size\": [" << width << ", "
      << height_ << "],\n  \"view\": [" << view_.x << ", " << height_ - (view_.y + view_.height) << ", " << view_.width << ", "
      << view_.height << "],\n  \"bodies\": [" << Join(bodies_) << "],\n  \"buttons\": [" << Join(buttons_) << "],\n  \"texts\": [" << Join(texts_)
      << "],\n  \"images\": [" << Join(images_) << "],\n  \"plain\": [" << Join(plain_) << "],\n  \"arena\": " << Arena() << ",\n  \"models\": [" << Join(models_) << "]\n}\n";
    return o.str();
  }

 private:
  static std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "\n    " : ",\n    ") + i;
    return out + (items.empty() ? "" : "\n  ");
  }
  /// [x, y, width, height] of the tiles' projected points, null without tiles in view.
  std::string Arena() const {
    if (arena_[0] > arena_[2]) return "null";
    std::ostringstream o;
    o << "[" << arena_[0] << ", " << arena_[1] << ", " << arena_[2] - arena_[0] << ", " << arena_[3] - arena_[1] << "]";
    return o.str();
  }

  int height_;
  gl::Viewport view_;
  const std::map<const engine::Text*, engine::Rect>& inked_;
  std::map<const engine::Graphic*, int> order_;
  std::map<const engine::Canvas*, int> canvasFirst_;  ///< each root canvas' first place in order_
  int lastOrder_ = -1;                                 ///< the place of the graphic walked last

  const int ground_ = engine::LayerMask::NameToLayer("GROUND");
  float arena_[4] = {1e9f, 1e9f, -1e9f, -1e9f};
  std::vector<std::string> bodies_, buttons_, texts_, images_, plain_, models_;
};

}  // namespace

bool WriteScreenshot(const std::string& file, const std::vector<unsigned char>& rgba, int width, int height, gl::Viewport view,
                     const std::map<const engine::Text*, engine::Rect>& inked) {
  Account account(height, view, inked);
  for (engine::GameObject* root : engine::World::Current().roots()) account.Walk(*root);
  std::ofstream(file + ".json") << account.Json(width);
  // The image appears whole or not at all, so a reader waiting for it never sees half of it.
  std::string part = file + ".part";
  if (!stbi_write_png(part.c_str(), width, height, 4, rgba.data(), width * 4) || std::rename(part.c_str(), file.c_str()) != 0) {
    engine::Log::Error("Screenshot: cannot write " + file);
    std::remove(part.c_str());
    return false;
  }
  engine::Log::Info("Screenshot written " + file);
  return true;
}

}  // namespace tb::app
