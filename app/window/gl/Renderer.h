#pragma once
// One frame of the window: every camera's view of the scene in depth order into an off-screen
// image, the image effects, then the UI on top, all inside the letterboxed viewport.
#include <vector>

#include "gl/Effects.h"
#include "gl/Scene.h"
#include "gl/Ui.h"

namespace tb::app::gl {

/// The part of the drawable that shows the game, in drawable pixels (origin bottom left).
struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
};

class Renderer {
 public:
  Renderer();
  /// Draws the current world into the default framebuffer of `drawableWidth` x `drawableHeight`.
  void DrawFrame(int drawableWidth, int drawableHeight, Viewport view, const PointerState& pointer);
  /// The pixels of the last frame's drawable, RGBA, top row first (read before the swap).
  std::vector<unsigned char> ReadPixels(int width, int height) const;
  /// The UI drawing of the last frame (screenshots read where texts went).
  const UiRenderer& ui() const { return ui_; }

 private:
  SceneRenderer scene_;
  Compositor compositor_;
  UiRenderer ui_;
};

}  // namespace tb::app::gl
