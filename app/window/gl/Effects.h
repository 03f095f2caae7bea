#pragma once
// The image passes between the 3D scene and the screen: the camera's blur (a separable
// Gaussian, run twice), then one compositing pass that adds the depth outline, the glow
// outline around glowing bodies and the coloured vignette.
#include "engine/Math.h"
#include "gl/Gl.h"

namespace tb::app::gl {

/// What the cameras of this frame ask of the image.
struct EffectSwitches {
  bool blur = false;
  bool outline = false;
  bool glow = false;          ///< something drawn glows
  float vignettePower = 0;    ///< 0 = no vignette
  engine::Color vignetteColor = engine::Color::black();
  float nearClip = 0.3f, farClip = 1000;  ///< of the camera whose depth the outline reads
};

class Compositor {
 public:
  Compositor();
  /// The target the scene draws into at `width` x `height` (colour 0 image, colour 1 glow).
  Target& BeginScene(int width, int height);
  /// Runs the passes over the scene image and draws the result into the framebuffer bound by
  /// the caller, whose viewport covers (x, y, width, height).
  void Finish(const EffectSwitches& fx, GLuint framebuffer, int x, int y);

 private:
  Program blur_, composite_;
  FullScreen quad_;
  Target scene_{2, true}, ping_{1, false}, pong_{1, false};
  int width_ = 0, height_ = 0;
};

}  // namespace tb::app::gl
