#pragma once
// Turns SDL events into the UI model's pointer events: the left mouse button and touches as
// pointers, W A S D / arrows as a drag of the on-screen joystick, 1 2 3 as presses of the item
// buttons, Esc as the settings button (or the settings panel's close button when it is open).
#include <SDL.h>

#include <functional>

#include "engine/UI.h"
#include "engine/World.h"
#include "gl/Renderer.h"

namespace tb::app {

class Input {
 public:
  Input(engine::World& world, SDL_Window* window) : world_(world), window_(window) {}

  /// Where the game shows inside the drawable; pointer positions are mapped into it.
  void SetView(gl::Viewport view, int drawableWidth, int drawableHeight);
  /// Keys the front end takes before the game (F3, a replay's keys): true when it took `key`.
  void SetKeyHook(std::function<bool(SDL_Keycode key)> hook) { keyHook_ = std::move(hook); }
  /// Whether the arrows steer (not in a replay, where they seek).
  void SetArrowsSteer(bool steer) { arrowsSteer_ = steer; }
  /// Handles every waiting SDL event; false once the window is closed.
  bool Pump();
  /// The mouse, for the hover and pressed looks of buttons.
  gl::PointerState pointer() const;

 private:
  engine::EventSystem& events() { return world_.events(); }
  engine::Vector2 FromWindow(int x, int y) const;
  engine::Vector2 FromNormalized(float nx, float ny) const;
  void Key(SDL_Keycode key);
  void SteerJoystick();

  engine::World& world_;
  SDL_Window* window_;
  gl::Viewport view_;
  int drawableWidth_ = 1, drawableHeight_ = 1;
  engine::Vector2 lastAxis_{};
  engine::Vector2 stickCentre_{};  // where the keyboard's drag of the joystick began
  float stickReach_ = 0;          // screen pixels the keys push the knob
  bool stickHeld_ = false;
  bool mouseDown_ = false;
  std::function<bool(SDL_Keycode)> keyHook_;
  bool arrowsSteer_ = true;
};

}  // namespace tb::app
