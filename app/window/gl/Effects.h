#pragma once
// The image passes between the 3D scene and the screen: the camera's blur (a separable
// Gaussian, run twice) and the depth outline need the scene as an image; the coloured vignette
// is laid over whatever was drawn.
#include "engine/Math.h"
#include "gl/Gl.h"

namespace tb::app::gl {

/// What the cameras of this frame ask of the image.
struct EffectSwitches {
  bool blur = false;
  bool outline = false;
  float vignettePower = 0;    ///< 0 = no vignette
  engine::Color vignetteColor = engine::Color::black();
  float nearClip = 0.3f, farClip = 1000;  ///< of the camera whose depth the outline reads
};

class Compositor {
 public:
  Compositor();
  /// Whether the switches need the scene as an image (BeginScene, Finish).
  static bool NeedsImage(const EffectSwitches& fx) { return fx.blur || fx.outline; }
  /// Binds the target the scene draws into at `width` x `height`.
  void BeginScene(int width, int height);
  /// Binds the cleared depth target that the objects to outline draw into, the scene's size;
  /// the outline follows their silhouettes only.
  void BeginOutline();
  /// Blurs and outlines the scene image and draws the result into `framebuffer`, at (x, y)
  /// with the scene's size.
  void Finish(const EffectSwitches& fx, GLuint framebuffer, int x, int y);
  /// Lays the vignette over the bound framebuffer's viewport.
  void Vignette(float power, engine::Color color);

 private:
  Program blur_, composite_, vignette_;
  FullScreen quad_;
  Target scene_{1, true}, outline_{1, true}, ping_{1, false}, pong_{1, false};
  int width_ = 0, height_ = 0;
};

}  // namespace tb::app::gl
