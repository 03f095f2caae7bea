// Rectangles, canvases and the draw order of the UI model.
#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/Registry.h"
#include "engine/UI.h"
#include "engine/World.h"

namespace engine {

/// Where an element's local space (origin at its pivot) lies in its root canvas' space.
struct RectMath {
  // The pivot's position in root canvas units; `scale` is the product of all local scales from
  // below the root canvas down to this element, while `size` is unscaled.
  Vector2 offset{};
  Vector2 scale{1, 1};
  Vector2 size{};
  Vector2 pivot{0.5f, 0.5f};
  Canvas* root = nullptr;

  static Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }

  // Recurses up to the root canvas, or to the topmost object if there is none, then builds each
  // rectangle from its parent's on the way back down.
  static RectMath Of(const GameObject& go) {
    if (Canvas* c = go.GetComponent<Canvas>(); c && c->enabled() && c->isRootCanvas()) {
      RectMath m;
      m.size = c->size();
      // The canvas keeps the default pivot of (0.5, 0.5), so an offset of half its size puts its
      // rectangle's low corner at (0, 0).
      m.offset = m.size * 0.5f;
      m.root = c;
      return m;
    }
    // Without a parent this stays at zero size, unit scale and no root.
    RectMath parent;
    if (Transform* p = go.transform()->parent()) parent = Of(*p->gameObject());
    Vector3 lp = go.transform()->localPosition();
    Vector3 ls = go.transform()->localScale();
    RectMath m = parent;
    m.scale = Mul(parent.scale, {ls.x, ls.y});
    if (const RectTransform* rt = go.GetComponent<RectTransform>()) {
      // Example: in a 200 x 100 parent with a centred pivot, pmin is (-100, -50). Anchors (0, 0)
      // and (1, 0) give a span of (200, 0), and sizeDelta (-20, 30) makes the size 180 x 30. With
      // a centred pivot and anchoredPosition (0, 15), pos is (0, -35), so the bar spans y from -50
      // to -20, on the parent's low edge.
      Vector2 pmin = Mul(parent.size, parent.pivot) * -1.0f;
      Vector2 amin = pmin + Mul(parent.size, rt->anchorMin);
      Vector2 amax = pmin + Mul(parent.size, rt->anchorMax);
      Vector2 span = amax - amin;
      m.size = span + rt->sizeDelta;
      m.pivot = rt->pivot;
      Vector2 pos = amin + Mul(span, rt->pivot) + rt->anchoredPosition + Vector2{lp.x, lp.y};
      // Uses the parent's scale, not m.scale: an element's own scale works around its pivot and
      // must not move it.
      m.offset = parent.offset + Mul(parent.scale, pos);
    } else {
      // A plain object between UI elements passes its parent's rectangle on, moved and scaled.
      m.offset = parent.offset + Mul(parent.scale, {lp.x, lp.y});
    }
    return m;
  }

  Rect CanvasRect() const {
    Vector2 lo = Mul(size, pivot) * -1.0f;
    Vector2 a = offset + Mul(scale, lo);
    Vector2 b = offset + Mul(scale, lo + size);
    // A negative scale swaps the corners, so the smaller one becomes the origin and the extents
    // are made positive. With offset 50, scale -1, size 100 and pivot 0, a is 50 and b is -50,
    // giving x = -50 and width 100.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  }
};

// ---------------------------------------------------------------- RectTransform

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
  // "size" and "sizeDelta" are two keys for the same member.
  t.Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("size", &RectTransform::sizeDelta)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot);
}
TB_REGISTER_COMPONENT(RectTransform)

Rect RectTransform::rect() const {
  RectMath m = gameObject() ? RectMath::Of(*gameObject()) : RectMath{};
  // In local space the pivot is the origin, and no scale is applied.
  return {-m.size.x * m.pivot.x, -m.size.y * m.pivot.y, m.size.x, m.size.y};
}

Rect RectTransform::GetCanvasRect() const {
  if (!gameObject()) return {};
  return RectMath::Of(*gameObject()).CanvasRect();
}

Rect RectTransform::GetScreenRect() const {
  if (!gameObject()) return {};
  RectMath m = RectMath::Of(*gameObject());
  Rect r = m.CanvasRect();
  // Without a root canvas, canvas units count as pixels.
  float s = m.root ? m.root->scaleFactor() : 1.0f;
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

Canvas* RectTransform::rootCanvas() const { return gameObject() ? RectMath::Of(*gameObject()).root : nullptr; }

Vector2 RectTransform::AnchoredPositionForScreenPoint(Vector2 screenPoint) const {
  if (!gameObject()) return anchoredPosition;
  RectMath m = RectMath::Of(*gameObject());
  float s = m.root ? m.root->scaleFactor() : 1.0f;
  // Undoes GetScreenRect's scaling, so the distance `d` from the pivot to the point is in canvas
  // units.
  Vector2 canvasPoint = screenPoint * (1.0f / s);
  Vector2 d = canvasPoint - m.offset;
  // The pivot moves by the parent's scale times the change of the anchored position.
  Vector3 ls = transform()->localScale();
  // m.scale includes the element's own scale, so dividing by it gives back the parent's. With
  // parent scale 2 and own scale 0.5, m.scale is 1 and psx is 2, so a distance of 10 changes the
  // anchored position by 5. An axis where either scale is zero keeps its present value.
  float psx = ls.x != 0 ? m.scale.x / ls.x : 0, psy = ls.y != 0 ? m.scale.y / ls.y : 0;
  return {anchoredPosition.x + (psx != 0 ? d.x / psx : 0), anchoredPosition.y + (psy != 0 ? d.y / psy : 0)};
}

// ---------------------------------------------------------------- Canvas

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
  t.Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("sortingOrder", &Canvas::sortingOrder);
}
TB_REGISTER_COMPONENT(Canvas)

float Canvas::scaleFactor() const {
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  // The fallback of 1 keeps the logarithms below defined and gives size() a divisor other than
  // zero.
  if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // Blend of width and height matching in log space, so 2x wider and 2x shorter cancel out.
  float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
  // Example: a screen twice the reference width and equal in height has lw = 1 and lh = 0. A match
  // of 0 gives scale 2, a match of 1 gives 1, and 0.5 gives about 1.41.
  return std::exp2(Lerp(lw, lh, Clamp01(matchWidthOrHeight)));
}

Vector2 Canvas::size() const {
  float s = scaleFactor();
  return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

Vector2 Canvas::ScreenToCanvasPoint(Vector2 screen) const { return screen * (1.0f / scaleFactor()); }
Vector2 Canvas::CanvasToScreenPoint(Vector2 canvas) const { return canvas * scaleFactor(); }

bool Canvas::isRootCanvas() const {
  if (!gameObject()) return false;
  // Only enabled canvases above count, so disabling an outer canvas turns the ones directly nested
  // in it into roots. This canvas' own enabled state is left to the callers.
  for (Transform* t = gameObject()->transform()->parent(); t; t = t->parent())
    if (Canvas* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) return false;
  return true;
}

// ---------------------------------------------------------------- draw order

namespace UI {

std::vector<Canvas*> RootCanvases() {
  std::vector<Canvas*> out;
  World* world = World::TryCurrent();
  if (!world) return out;
  for (GameObject* root : world->roots())
    for (Canvas* c : root->GetComponentsInChildren<Canvas>())
      if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  // Lowest sortingOrder first, which means drawn first. The stable sort keeps canvases of equal
  // order in hierarchy order.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

// Graphics below a nested canvas are included at their hierarchy position; that canvas'
// sortingOrder is not looked at.
std::vector<Graphic*> GraphicsInDrawOrder(const Canvas& root) {
  std::vector<Graphic*> out;
  if (!root.gameObject()) return out;
  // Parents first, then children in sibling order: later siblings draw on top.
  for (Graphic* g : root.gameObject()->GetComponentsInChildren<Graphic>())
    if (g->isActiveAndEnabled()) out.push_back(g);
  return out;
}

}  // namespace UI

}  // namespace engine
