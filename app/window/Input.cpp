/*
 * Drains the SDL queue once per Pump call and posts what it finds to the world's event system as
 * pointer, scroll and axis events. Positions pass through FromNormalized, which turns window
 * fractions into view pixels, so SetView has to be kept up to date with the drawable. Keys work on
 * the UI by looking up active scene objects and posting clicks or a drag at their rectangles. The
 * drag lives across calls in stickHeld_, stickCentre_ and lastAxis_.
 */
#include "Input.h"

#include <algorithm>
#include <string>

#include "engine/Registry.h"

namespace tb::app {
namespace {

// Pointer ids: the mouse is 0, fingers start at 1, the keys use their own above them.
constexpr int kFirstFingerPointer = 1;
// Finger ids reach at most 1 + 799 = 800, so 900 and 901 cannot collide with them. The drag and
// the key clicks differ too, so a click made while steering does not end the drag.
constexpr int kStickPointer = 900;
constexpr int kKeyPointer = 901;
// How far (in canvas units) the keys push the knob: past any joystick's travel, so at its rim.
constexpr float kStickReach = 400;

bool IsJoystick(const engine::GameObject& go) {
  for (auto& c : go.components()) {
    const engine::Component& component = *c;
    // typeid of the reference yields the component's dynamic type; a type the registry does not
    // know gives null and is passed over.
    if (const engine::TypeInfo* type = engine::Registry::Get().Find(typeid(component)); type && type->name == "JoyStick") return true;
  }
  return false;
}

/// The first active object in scene order that `match` accepts.
template <class Match>
engine::GameObject* FindActive(engine::GameObject& go, const Match& match) {
  // An inactive object ends the search of its whole subtree. The object itself is tested before
  // its children, so a parent wins over a matching descendant.
  if (!go.activeInHierarchy()) return nullptr;
  if (match(go)) return &go;
  engine::Transform* t = go.transform();
  for (int i = 0; i < t->childCount(); ++i)
    if (engine::GameObject* found = FindActive(*t->GetChild(i)->gameObject(), match)) return found;
  return nullptr;
}

template <class Match>
engine::GameObject* FindActive(const Match& match) {
  for (engine::GameObject* root : engine::World::Current().roots())
    if (engine::GameObject* found = FindActive(*root, match)) return found;
  return nullptr;
}

engine::GameObject* FindNamed(const std::string& name) {
  return FindActive([&](const engine::GameObject& go) { return go.name == name; });
}

/// Posts a click at the middle of a UI element; false when it has no rectangle.
bool ClickOn(engine::EventSystem& events, engine::GameObject* go, int pointer) {
  auto* rt = go ? go->GetComponent<engine::RectTransform>() : nullptr;
  if (!rt) return false;
  events.PostClick(rt->GetScreenRect().center(), pointer);
  return true;
}

}  // namespace

void Input::SetView(gl::Viewport view, int drawableWidth, int drawableHeight) {
  view_ = view;
  // At least 1, so a zero size cannot collapse every position onto one point.
  drawableWidth_ = std::max(1, drawableWidth);
  drawableHeight_ = std::max(1, drawableHeight);
}

engine::Vector2 Input::FromWindow(int x, int y) const {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  return FromNormalized(static_cast<float>(x) / std::max(1, ww), static_cast<float>(y) / std::max(1, wh));
}

engine::Vector2 Input::FromNormalized(float nx, float ny) const {
  // Drawable pixels with y up, then relative to the letterboxed view.
  float px = nx * drawableWidth_, py = (1.0f - ny) * drawableHeight_;
  // With a 1000 x 800 drawable and the view at (100, 0), the fractions (0.5, 0.25) give pixel
  // (500, 600) and so (400, 600) in the view. Points on the letterbox bars come out negative or
  // beyond the view's size; they are not clamped.
  return {px - view_.x, py - view_.y};
}

gl::PointerState Input::pointer() const {
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  return {FromWindow(x, y), mouseDown_};
}

bool Input::Pump() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: return false;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Touches arrive as finger events as well; their mouse copies are dropped.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        // Kept for pointer(), which reports the button's state between events.
        mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
        if (mouseDown_) events().PostPointerDown(FromWindow(e.button.x, e.button.y), 0);
        else events().PostPointerUp(FromWindow(e.button.x, e.button.y), 0);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        events().PostPointerMove(FromWindow(e.motion.x, e.motion.y), 0);
        break;
      case SDL_MOUSEWHEEL: {
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        events().PostScroll(FromWindow(mx, my), {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        engine::Vector2 p = FromNormalized(e.tfinger.x, e.tfinger.y);
        // The remainder keeps the id below the keyboard's pointers: finger 803 becomes 1 + 3 = 4.
        int id = kFirstFingerPointer + static_cast<int>(e.tfinger.fingerId % 800);
        if (e.type == SDL_FINGERDOWN) events().PostPointerDown(p, id);
        else if (e.type == SDL_FINGERUP) events().PostPointerUp(p, id);
        else events().PostPointerMove(p, id);
        break;
      }
      case SDL_KEYDOWN:
        // Auto-repeat is dropped, so holding a key acts once.
        if (!e.key.repeat) Key(e.key.keysym.sym);
        break;
      default: break;
    }
  }
  // Runs after the queue is drained, because polling is what updates the key state it reads. It
  // does not go through Key, so the key hook cannot hold back steering.
  SteerJoystick();
  return true;
}

void Input::Key(SDL_Keycode key) {
  if (keyHook_ && keyHook_(key)) return;
  if (key == SDLK_1 || key == SDLK_2) {
    // The two item buttons of the fight screen ("War_ItemBtn1", "War_ItemBtn2").
    std::string suffix = "Btn" + std::to_string(key - SDLK_0);
    // Key 2 gives the suffix "Btn2". Asking for a rectangle as well skips objects that ClickOn
    // could not press.
    ClickOn(events(), FindActive([&](const engine::GameObject& go) {
              return go.name.ends_with(suffix) && go.GetComponent<engine::RectTransform>();
            }),
            kKeyPointer);
  } else if (key == SDLK_ESCAPE) {
    // Esc opens the settings panel, or closes it when it is open.
    engine::GameObject* panel = FindNamed("SetWin");
    engine::Transform* close = panel ? panel->transform()->Find("Close") : nullptr;
    // The settings button is clicked only if no close button could be: the panel is inactive or
    // absent, has no "Close", or that has no rectangle.
    if (!(close && ClickOn(events(), close->gameObject(), kKeyPointer))) ClickOn(events(), FindNamed("Set"), kKeyPointer);
  }
}

void Input::SteerJoystick() {
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  // Letters steer regardless of arrowsSteer_. Opposite keys cancel out: D and A together give 1 -
  // 1 = 0.
  auto held = [&](SDL_Scancode arrow, SDL_Scancode letter) { return (arrowsSteer_ && keys[arrow]) || keys[letter]; };
  engine::Vector2 axis{
      static_cast<float>(held(SDL_SCANCODE_RIGHT, SDL_SCANCODE_D)) - static_cast<float>(held(SDL_SCANCODE_LEFT, SDL_SCANCODE_A)),
      static_cast<float>(held(SDL_SCANCODE_UP, SDL_SCANCODE_W)) - static_cast<float>(held(SDL_SCANCODE_DOWN, SDL_SCANCODE_S))};
  // Events go out only when the direction changes; a key held steadily posts nothing more.
  if (axis == lastAxis_) return;
  lastAxis_ = axis;
  events().PostKeyboardAxis(axis);

  // The keys drag the on-screen joystick's knob as a finger would.
  bool wanted = axis.x != 0 || axis.y != 0;
  if (!wanted) {
    // Released only if a press was posted, so each down gets one up.
    if (stickHeld_) events().PostPointerUp(stickCentre_, kStickPointer);
    stickHeld_ = false;
    return;
  }
  // The press is posted once per drag; later changes of direction only move the pointer from the
  // same centre.
  if (!stickHeld_) {
    engine::GameObject* stick = FindActive(IsJoystick);
    if (!stick) stick = FindActive([](const engine::GameObject& go) { return go.name == "JoyStick" || go.name == "Joystick"; });
    auto* rt = stick ? stick->GetComponent<engine::RectTransform>() : nullptr;
    if (!rt) return;
    stickCentre_ = rt->GetScreenRect().center();
    engine::Canvas* canvas = rt->rootCanvas();
    // Canvas units to screen pixels: at a scale factor of 0.5 the reach is 200 pixels.
    stickReach_ = kStickReach * (canvas ? canvas->scaleFactor() : 1.0f);
    events().PostPointerDown(stickCentre_, kStickPointer);
    stickHeld_ = true;
  }
  float reach = stickReach_;
  float len = axis.magnitude();
  // Dividing by the length gives diagonals the same reach: axis (1, 1) at reach 200 moves about
  // 141 pixels each way. The length is not zero here, since a zero axis returned above.
  events().PostPointerMove(stickCentre_ + engine::Vector2{axis.x / len, axis.y / len} * reach, kStickPointer);
}

}  // namespace tb::app
