/*
 * Draws a simplified picture of the world: colliders as shaded boxes, other objects with a
 * material as small crosses, images as rectangles and texts as bars. DrawFrame clears the target,
 * lets a SceneDrawer collect the whole object tree and then draw it, and lays the camera effects
 * and the UI on top. There is no depth buffer, so what covers what depends on the drawing order
 * and on the sorting of faces by distance. World and UI positions have y growing upwards and are
 * flipped to SDL's downward y.
 */
#include "Draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Physics.h"
#include "engine/Registry.h"
#include "engine/Resources.h"
#include "engine/UI.h"
#include "engine/World.h"

namespace tb::app::window {
namespace {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

// Shade scales the colour but not the alpha. Each channel is clamped and rounded, so 0.5 becomes
// 127.5 + 0.5 = 128.
SDL_Color ToSdl(Color c, float shade = 1) {
  auto ch = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {ch(c.r * shade), ch(c.g * shade), ch(c.b * shade), ch(c.a)};
}

// The alpha blends only if the renderer's draw blend mode allows it; nothing here sets that mode,
// so it must be set before DrawFrame is called.
void FillRect(SDL_Renderer* r, float x, float y, float w, float h, Color c) {
  SDL_Color s = ToSdl(c);
  SDL_SetRenderDrawColor(r, s.r, s.g, s.b, s.a);
  SDL_FRect rect{x, y, w, h};
  SDL_RenderFillRectF(r, &rect);
}

/// A colour per layer, so layers read apart when no material says otherwise.
Color LayerColor(int layer) {
  static const Color kPalette[] = {{0.75f, 0.75f, 0.75f, 1}, {0.9f, 0.55f, 0.2f, 1}, {0.3f, 0.7f, 0.95f, 1},
                                   {0.95f, 0.3f, 0.35f, 1},  {0.45f, 0.85f, 0.4f, 1}, {0.85f, 0.8f, 0.3f, 1},
                                   {0.65f, 0.45f, 0.9f, 1},  {0.4f, 0.55f, 0.45f, 1}};
  // Layers wrap around the eight colours, so layer 9 shares entry 1. The unsigned cast keeps the
  // index in range even for a negative layer: -1 gives entry 7.
  return kPalette[static_cast<unsigned>(layer) % std::size(kPalette)];
}

/// The colour of a material named by any component's "material" text field (a renderer of the
/// game or the engine), read through the registry so no renderer type is needed here.
bool MaterialColor(const engine::GameObject& go, Color& out) {
  // The first name that loads wins. When none does, out is left alone, and Collect relies on this
  // to keep the layer colour it passed in.
  for (auto& c : go.components()) {
    const engine::TypeInfo* type = engine::TypeInfoFor(typeid(*c));
    if (!type) continue;
    for (const char* name : {"material", "sharedMaterial"}) {
      const engine::FieldInfo* f = type->FindField(name);
      if (!f) continue;
      engine::Json v;
      engine::SaveContext ctx(nullptr);
      f->write(*c, v, ctx);
      if (!v.is_string()) continue;
      if (const engine::Material* m = engine::Resources::LoadMaterial(v.get<std::string>())) {
        out = m->color;
        return true;
      }
    }
  }
  return false;
}

// A projected side of a box: corners in output pixels in order around its edge, and the mean depth
// used for sorting.
struct Face {
  std::array<SDL_FPoint, 4> pts;
  float depth;
  SDL_Color color;
  bool outlineOnly;
};

// Collect must have run for all roots before Draw, as the faces of the whole scene are sorted
// together. The camera is held by reference and must outlive the drawer.
class SceneDrawer {
 public:
  SceneDrawer(const engine::Camera& cam, int w, int h) : cam_(cam), w_(w), h_(h) {}

  void Collect(engine::GameObject& go) {
    // An inactive object hides its whole subtree, while the layer mask below hides only the object
    // itself and its children are still visited. A mask of 5, binary 101, shows layers 0 and 2.
    if (!go.activeInHierarchy()) return;
    bool drawn = false;
    if (cam_.cullingMask & (1 << go.layer)) {
      Color color = LayerColor(go.layer);
      bool fromMaterial = MaterialColor(go, color);
      for (auto* col : go.GetComponents<engine::Collider>()) {
        if (!col->isActiveAndEnabled()) continue;
        AddBox(go, *col, color);
        drawn = true;
      }
      // Without an enabled collider there is no shape to draw, so an object with a known material
      // gets a cross at its position.
      if (!drawn && fromMaterial) AddMarker(go.transform()->position(), color);
    }
    for (int i = 0; i < go.transform()->childCount(); ++i) Collect(*go.transform()->GetChild(i)->gameObject());
  }

  void Draw(SDL_Renderer* r, bool outlineEdges) {
    // Far faces first; without a depth buffer that hides most of what is behind.
    std::sort(faces_.begin(), faces_.end(), [](const Face& a, const Face& b) { return a.depth > b.depth; });
    for (const Face& f : faces_) {
      if (!f.outlineOnly) {
        SDL_Vertex v[4];
        for (int i = 0; i < 4; ++i) v[i] = {f.pts[i], f.color, {0, 0}};
        // Two triangles share the diagonal from corner 0 to corner 2 and so fill the quad.
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(r, nullptr, v, 4, idx, 6);
      }
      SDL_Color e = outlineEdges ? SDL_Color{255, 255, 255, 255} : SDL_Color{20, 20, 25, 160};
      if (f.outlineOnly) e = f.color;
      SDL_SetRenderDrawColor(r, e.r, e.g, e.b, e.a);
      SDL_FPoint loop[5] = {f.pts[0], f.pts[1], f.pts[2], f.pts[3], f.pts[0]};
      SDL_RenderDrawLinesF(r, loop, 5);
    }
    // Markers come after all faces, so no box ever covers them.
    for (auto& m : markers_) {
      SDL_SetRenderDrawColor(r, m.second.r, m.second.g, m.second.b, 255);
      SDL_RenderDrawLineF(r, m.first.x - 4, m.first.y, m.first.x + 4, m.first.y);
      SDL_RenderDrawLineF(r, m.first.x, m.first.y - 4, m.first.x, m.first.y + 4);
    }
  }

 private:
  // Scales camera pixels to the output and flips y. With a 1280x720 camera and a 640x360 output,
  // (320, 180) becomes x 160 and y 360 - 90 = 270. Points outside the clip planes answer false and
  // leave the outputs unset.
  bool Project(Vector3 world, SDL_FPoint& out, float& depth) const {
    Vector3 s = cam_.WorldToScreenPoint(world);
    if (s.z < cam_.nearClipPlane || s.z > cam_.farClipPlane) return false;
    out = {s.x * w_ / std::max(1.0f, cam_.pixelWidth()), h_ - s.y * h_ / std::max(1.0f, cam_.pixelHeight())};
    depth = s.z;
    return true;
  }

  void AddMarker(Vector3 p, Color c) {
    SDL_FPoint s;
    float d;
    if (Project(p, s, d)) markers_.push_back({s, ToSdl(c)});
  }

  void AddBox(engine::GameObject& go, const engine::Collider& col, Color color) {
    // A collider of another type keeps this half size and shows as a unit cube before the
    // transform is applied.
    Vector3 half{0.5f, 0.5f, 0.5f};
    if (auto* b = dynamic_cast<const engine::BoxCollider*>(&col)) {
      half = b->size * 0.5f;
    } else if (auto* s = dynamic_cast<const engine::SphereCollider*>(&col)) {
      half = {s->radius, s->radius, s->radius};
    } else if (auto* c = dynamic_cast<const engine::CapsuleCollider*>(&col)) {
      half = {c->radius, c->radius, c->radius};
      // The height includes the round ends, so half of it is never less than the radius: radius
      // 0.5 gives 1 for height 2, but 0.5 for height 0.4.
      float along = std::max(c->radius, c->height * 0.5f);
      (c->direction == 0 ? half.x : c->direction == 2 ? half.z : half.y) = along;
    }
    engine::Transform* t = go.transform();
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i) {
      // The bits of i pick the sides: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is +x, -y,
      // +z. kFaces depends on this numbering.
      Vector3 local{col.center.x + (i & 1 ? half.x : -half.x), col.center.y + (i & 2 ? half.y : -half.y),
                    col.center.z + (i & 4 ? half.z : -half.z)};
      corners[i] = t->TransformPoint(local);
    }
    SDL_FPoint pts[8];
    float depth[8];
    for (int i = 0; i < 8; ++i)
      if (!Project(corners[i], pts[i], depth[i])) return;  // crosses the near plane: skipped
    // Each row walks around the edge of one side. The first is the -z side as 0, 1, 3, 2; the
    // order 0, 1, 2, 3 would cross over itself.
    static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    const Vector3 light = Vector3{0.4f, 1.0f, -0.3f}.normalized();
    for (auto& f : kFaces) {
      // The corner order winds each face so that this cross product points outwards.
      Vector3 n = Vector3::Cross(corners[f[3]] - corners[f[0]], corners[f[1]] - corners[f[0]]).normalized();
      Vector3 centre = (corners[f[0]] + corners[f[1]] + corners[f[2]] + corners[f[3]]) * 0.25f;
      // Back faces of solid boxes are hidden by their front faces anyway.
      Vector3 toCam = cam_.transform()->position() - centre;
      // Triggers keep all six sides because they are drawn as wires. An orthographic camera looks
      // along parallel lines, so the direction to its position does not tell which sides face it.
      if (!cam_.orthographic && Vector3::Dot(n, toCam) < 0 && !col.isTrigger) continue;
      // Brightness runs from 0.55 for sides turned away from the light to 1 for a side facing it.
      float shade = 0.55f + 0.45f * std::max(0.0f, Vector3::Dot(n, light));
      Face face;
      for (int i = 0; i < 4; ++i) face.pts[i] = pts[f[i]];
      face.depth = (depth[f[0]] + depth[f[1]] + depth[f[2]] + depth[f[3]]) * 0.25f;
      face.color = ToSdl(color, shade);
      face.outlineOnly = col.isTrigger;  // trigger volumes show as wire boxes
      faces_.push_back(face);
    }
  }

  const engine::Camera& cam_;
  float w_, h_;
  std::vector<Face> faces_;
  std::vector<std::pair<SDL_FPoint, SDL_Color>> markers_;
};

void DrawEffects(SDL_Renderer* r, const engine::Camera& cam, int w, int h) {
  // The blur is only a half-transparent haze over the scene, with no pixels mixed.
  if (cam.blur) FillRect(r, 0, 0, w, h, {0.55f, 0.58f, 0.62f, 0.55f});
  if (cam.vignette && cam.vignettePower > 0) {
    // Concentric frames, darker towards the edge.
    const int rings = 12;
    float strength = std::clamp(cam.vignettePower / 6.0f, 0.0f, 1.0f);
    for (int i = 0; i < rings; ++i) {
      float k = 1.0f - static_cast<float>(i) / rings;
      Color c = cam.vignetteColor;
      // The alpha falls with the square of k: at strength 0.5 the outermost frame gets 0.3 and the
      // seventh, with k = 0.5, gets 0.075.
      c.a = strength * k * k * 0.6f;
      float t = std::min(w, h) * 0.02f;
      float o = i * t;
      FillRect(r, o, o, w - 2 * o, t, c);
      FillRect(r, o, h - o - t, w - 2 * o, t, c);
      // The side strips leave out the height of the top and bottom strips, so corners are not
      // blended twice.
      FillRect(r, o, o + t, t, h - 2 * o - 2 * t, c);
      FillRect(r, w - o - t, o + t, t, h - 2 * o - 2 * t, c);
    }
  }
}

void DrawUi(SDL_Renderer* r, int w, int h) {
  float sx = w / std::max(1.0f, static_cast<float>(engine::Screen::width()));
  float sy = h / std::max(1.0f, static_cast<float>(engine::Screen::height()));
  for (engine::Canvas* canvas : engine::UI::RootCanvases()) {
    for (engine::Graphic* g : engine::UI::GraphicsInDrawOrder(*canvas)) {
      engine::RectTransform* rt = g->rectTransform();
      if (!rt) continue;
      engine::Rect rc = rt->GetScreenRect();
      // rc.y is the lower edge, so the upper edge rc.y + height is what becomes SDL's y.
      float x = rc.x * sx, y = h - (rc.y + rc.height) * sy, rw = rc.width * sx, rh = rc.height * sy;
      if (auto* img = dynamic_cast<engine::Image*>(g)) {
        FillRect(r, x, y, rw * engine::Clamp01(img->fillAmount), rh, img->drawColor());
      } else if (auto* text = dynamic_cast<engine::Text*>(g)) {
        if (text->text.empty()) continue;
        // Texts show as bars of about their length.
        float scale = canvas->scaleFactor() * sx;
        // Ten bytes at font size 20 make a bar of 110 units before scaling, cut to the width of
        // the rectangle.
        float bw = std::min(rw, text->text.size() * text->fontSize * 0.55f * scale);
        float bh = std::min(rh, text->fontSize * 0.8f * scale);
        const std::string& a = text->alignment;
        // An alignment naming neither side is centred; the next line does the same for the height.
        float bx = a.find("Left") != std::string::npos ? x : a.find("Right") != std::string::npos ? x + rw - bw : x + (rw - bw) / 2;
        float by = a.find("Upper") != std::string::npos ? y : a.find("Lower") != std::string::npos ? y + rh - bh : y + (rh - bh) / 2;
        Color c = text->color;
        c.a *= 0.85f;
        FillRect(r, bx, by, bw, bh, c);
      }
    }
  }
}

}  // namespace

// The UI is drawn last so the effects do not tint it. Without a main camera only the UI appears,
// on a dark ground. Presenting the finished frame is left to the caller.
void DrawFrame(SDL_Renderer* r) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(r, &w, &h);
  engine::Camera* cam = engine::Camera::main();
  SDL_Color bg = cam ? ToSdl(cam->backgroundColor) : SDL_Color{24, 24, 32, 255};
  SDL_SetRenderDrawColor(r, bg.r, bg.g, bg.b, 255);
  SDL_RenderClear(r);
  if (cam) {
    SceneDrawer scene(*cam, w, h);
    for (engine::GameObject* root : engine::World::Current().roots()) scene.Collect(*root);
    scene.Draw(r, cam->outline);
    DrawEffects(r, *cam, w, h);
  }
  DrawUi(r, w, h);
}

}  // namespace tb::app::window
