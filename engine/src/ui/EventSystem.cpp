// Pointer events: queued when posted, delivered at the start of the next frame.
#include "engine/UI.h"

#include <algorithm>

#include "engine/World.h"

namespace engine {
namespace {

// Pixels a pressed pointer must move before it drags.
constexpr float kDragThreshold = 10;

/// The nearest object from `go` upwards with a live component implementing I.
template <class I>
GameObject* FindHandler(GameObject* go) {
  // A null `go` skips the loop and gives null, so the result of a raycast that hit nothing can be
  // passed in directly.
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    for (auto& c : t->gameObject()->components())
      if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return t->gameObject();
  return nullptr;
}

/// Calls `fn` on every live component of `go` implementing I; false when there was none.
template <class I, class Fn>
bool Execute(GameObject* go, Fn fn) {
  if (!go) return false;
  // The targets are collected as handles before the first call, because `fn` may add or remove
  // components and so disturb a loop running over go->components() itself.
  std::vector<Ref<Component>> targets;
  for (auto& c : go->components())
    if (dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
  bool any = false;
  for (auto& ref : targets) {
    Component* c = ref.get();
    // Checked just before each call rather than while collecting: an earlier handler of this same
    // loop may have destroyed or disabled the component.
    if (!c || !c->isActiveAndEnabled()) continue;
    any = true;
    fn(*dynamic_cast<I*>(c));
  }
  return any;
}

}  // namespace

EventSystem::EventSystem() = default;
EventSystem::~EventSystem() = default;

EventSystem& EventSystem::current() { return World::Current().events(); }

// Posting only queues the position. The object under it is looked up in Deliver, so the hit
// reflects the UI as it stands at delivery.
void EventSystem::PostPointerDown(Vector2 screen, int pointerId) { pending_.push_back({Posted::Kind::Down, screen, {}, pointerId}); }
void EventSystem::PostPointerMove(Vector2 screen, int pointerId) { pending_.push_back({Posted::Kind::Move, screen, {}, pointerId}); }
void EventSystem::PostPointerUp(Vector2 screen, int pointerId) { pending_.push_back({Posted::Kind::Up, screen, {}, pointerId}); }
// Both halves land in the same batch, but each does its own raycast. If the down handler moves or
// hides the object, the release may hit something else and no click follows.
void EventSystem::PostClick(Vector2 screen, int pointerId) {
  PostPointerDown(screen, pointerId);
  PostPointerUp(screen, pointerId);
}
void EventSystem::PostScroll(Vector2 screen, Vector2 delta) { pending_.push_back({Posted::Kind::Scroll, screen, delta, -1}); }
void EventSystem::PostKeyboardAxis(Vector2 axis) { pending_.push_back({Posted::Kind::Axis, {}, axis, -1}); }

bool EventSystem::IsPointerDown(int pointerId) const {
  // Uses find rather than operator[], so asking about an unknown pointer adds no entry. The answer
  // follows delivered events, not those still queued.
  auto it = pointers_.find(pointerId);
  return it != pointers_.end() && it->second.down;
}

std::vector<GameObject*> EventSystem::RaycastAll(Vector2 screen) const {
  std::vector<GameObject*> hits;
  std::vector<Canvas*> canvases = UI::RootCanvases();
  // Canvases and graphics both come in draw order, back to front, so both are walked in reverse to
  // put the topmost hit first.
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    std::vector<Graphic*> graphics = UI::GraphicsInDrawOrder(**c);
    for (auto g = graphics.rbegin(); g != graphics.rend(); ++g) {
      if (!(*g)->raycastTarget) continue;
      RectTransform* rt = (*g)->rectTransform();
      if (!rt || !rt->GetScreenRect().Contains(screen)) continue;
      GameObject* go = (*g)->gameObject();
      // An object with several graphics is listed once, at the place of its topmost one.
      if (std::find(hits.begin(), hits.end(), go) == hits.end()) hits.push_back(go);
    }
  }
  return hits;
}

GameObject* EventSystem::Raycast(Vector2 screen) const {
  auto hits = RaycastAll(screen);
  return hits.empty() ? nullptr : hits.front();
}

void EventSystem::DispatchPending() {
  // Handlers may post more events; those wait for the next frame.
  std::vector<Posted> batch;
  // The swap empties pending_ before any handler runs, so a post from a handler grows the new
  // queue and not the vector being looped over.
  batch.swap(pending_);
  for (auto& p : batch) Deliver(p);
}

void EventSystem::Deliver(const Posted& p) {
  if (p.kind == Posted::Kind::Axis) {
    keyboardAxis_ = p.delta;
    return;
  }
  if (p.kind == Posted::Kind::Scroll) {
    // Scrolling uses its own event data and returns before the pointers_ lookup, so it leaves
    // presses and drags as they are.
    PointerEventData e;
    e.pointerId = p.pointerId;
    e.position = e.pressPosition = p.position;
    e.scrollDelta = p.delta;
    GameObject* hit = Raycast(p.position);
    e.pointerEnter = hit;
    Execute<IScrollHandler>(FindHandler<IScrollHandler>(hit), [&](IScrollHandler& h) { h.OnScroll(e); });
    return;
  }

  Pointer& ptr = pointers_[p.pointerId];
  PointerEventData& e = ptr.data;
  GameObject* hit = Raycast(p.position);
  e.pointerId = p.pointerId;
  // Must come before the next line, while e.position still holds the previous position: from (100,
  // 50) to (104, 50) the delta is (4, 0).
  e.delta = p.position - e.position;
  e.position = p.position;
  e.pointerEnter = hit;

  switch (p.kind) {
    case Posted::Kind::Down: {
      // The previous position may belong to an earlier press elsewhere, so a new press starts with
      // no movement.
      e.delta = {};
      e.pressPosition = p.position;
      e.dragging = false;
      ptr.down = true;
      // Click, press and drag targets are each searched upwards from the hit, so they can be three
      // different objects, such as a button inside a draggable list.
      ptr.click = FindHandler<IPointerClickHandler>(hit);
      GameObject* press = FindHandler<IPointerDownHandler>(hit);
      e.pointerPress = press;
      ptr.drag = FindHandler<IDragHandler>(hit);
      Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
      // Without a down handler the click handler takes the press.
      ptr.press = press ? press : ptr.click.get();
      e.pointerPress = ptr.press;
      break;
    }
    case Posted::Kind::Move: {
      if (!ptr.down || !ptr.drag) break;
      if (!e.dragging) {
        // Measured from the press position, not the last move, so slow movement adds up. From
        // (100, 100), a move to (106, 106) is about 8.5 pixels and is ignored; (108, 108) is about
        // 11.3 and starts the drag.
        if ((p.position - e.pressPosition).magnitude() < kDragThreshold) break;
        e.dragging = true;
        // When one object takes both press and drag, its press is kept, and releasing over it can
        // still click.
        if (ptr.press.get() != ptr.drag.get()) {
          // The press turns into a drag of another object: the pressed one is let go, unclicked.
          Execute<IPointerUpHandler>(ptr.press.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
          ptr.press.reset();
          ptr.click.reset();
          e.pointerPress.reset();
        }
        Execute<IBeginDragHandler>(ptr.drag.get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
      }
      // The move that crosses the threshold sends OnBeginDrag and then the first OnDrag.
      Execute<IDragHandler>(ptr.drag.get(), [&](IDragHandler& h) { h.OnDrag(e); });
      break;
    }
    case Posted::Kind::Up: {
      if (!ptr.down) break;
      // Cleared before the handlers run, so IsPointerDown is already false inside OnPointerUp.
      ptr.down = false;
      GameObject* press = ptr.press.get();
      Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
      GameObject* clickHere = FindHandler<IPointerClickHandler>(hit);
      // A click needs the pressed object to be the click handler found at the press and again at
      // the release. If a child took the press with its own down handler, the parent's click
      // handler is not called.
      if (press && clickHere == press && ptr.click.get() == press)
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
      // `dragging` is set only on the way to OnBeginDrag, so a press that stayed under the
      // threshold gets no OnEndDrag.
      if (e.dragging)
        Execute<IEndDragHandler>(ptr.drag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
      e.dragging = false;
      ptr.press.reset();
      ptr.click.reset();
      ptr.drag.reset();
      e.pointerPress.reset();
      break;
    }
    default: break;
  }
}

}  // namespace engine
