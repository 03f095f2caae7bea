/*
 * Carries a rendered scene to the caller's framebuffer through full-screen passes. The scene goes
 * into one target and the objects to outline into a second, of which only the depth is read.
 * Finish blurs the first by bouncing it between two spare targets, then composites it with the
 * dark lines. BeginScene must come first, because BeginOutline and Finish reuse the size it
 * stores. The vignette needs none of these targets.
 */
#include "gl/Effects.h"

namespace tb::app::gl {
namespace {

// The weights sum to 1 (0.227 + 2 * 0.316 + 2 * 0.070), so blurring keeps the brightness.
const char* const kBlur = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uImage;
uniform vec2 uStep;
out vec4 oColor;
void main() {
  // Nine taps of a Gaussian, folded into five bilinear reads.
  vec4 c = texture(uImage, vUv) * 0.2270270270;
  c += (texture(uImage, vUv + uStep * 1.3846153846) + texture(uImage, vUv - uStep * 1.3846153846)) * 0.3162162162;
  c += (texture(uImage, vUv + uStep * 3.2307692308) + texture(uImage, vUv - uStep * 3.2307692308)) * 0.0702702703;
  oColor = c;
}
)";

// Distance undoes the perspective depth: with clips 0.3 and 1000, d = -1 gives 0.3 and d = 1 gives
// 1000. The threshold scales with distance, so at 10 units a jump must exceed 0.4 to darken the
// pixel.
const char* const kComposite = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uImage;
uniform sampler2D uDepth;
uniform vec2 uTexel;
uniform int uOutline;
uniform vec2 uClip;
out vec4 oColor;
float Distance(vec2 uv) {
  float d = texture(uDepth, uv).r * 2.0 - 1.0;
  return 2.0 * uClip.x * uClip.y / (uClip.y + uClip.x - d * (uClip.y - uClip.x));
}
void main() {
  vec3 c = texture(uImage, vUv).rgb;
  if (uOutline == 1) {
    // Dark lines where the distance jumps: the silhouettes and creases of the outlined shapes.
    float here = Distance(vUv);
    float jump = 0.0;
    jump = max(jump, abs(Distance(vUv + vec2(uTexel.x, 0.0)) - here));
    jump = max(jump, abs(Distance(vUv - vec2(uTexel.x, 0.0)) - here));
    jump = max(jump, abs(Distance(vUv + vec2(0.0, uTexel.y)) - here));
    jump = max(jump, abs(Distance(vUv - vec2(0.0, uTexel.y)) - here));
    if (jump > 0.04 * here) c *= 0.25;
  }
  oColor = vec4(c, 1.0);
}
)";

// Drawn over the finished image with blending, so it needs no copy of it.
const char* const kVignette = R"(#version 330 core
in vec2 vUv;
uniform float uPower;
uniform vec4 uColor;
out vec4 oColor;
void main() {
  float d = length(vUv - 0.5) * 1.5;
  oColor = vec4(uColor.rgb, clamp(d * d * uPower, 0.0, 1.0) * uColor.a);
}
)";

}  // namespace

Compositor::Compositor()
    : blur_("blur", kFullScreenVertex, kBlur),
      composite_("composite", kFullScreenVertex, kComposite),
      vignette_("vignette", kFullScreenVertex, kVignette) {}

void Compositor::BeginScene(int width, int height) {
  width_ = width;
  height_ = height;
  scene_.Bind(width, height);
}

void Compositor::BeginOutline() {
  outline_.Bind(width_, height_);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Compositor::Finish(const EffectSwitches& fx, GLuint framebuffer, int x, int y) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  const Target* image = &scene_;
  if (fx.blur && blur_.valid()) {
    blur_.Use();
    blur_.Set("uImage", 0);
    // Two rounds of horizontal then vertical: a soft blur at any window size.
    for (int round = 0; round < 2; ++round) {
      ping_.Bind(width_, height_);
      // Round two reads pong_ while ping_ is written, so no pass samples its own target. The step
      // doubles: at width 1500 it is 0.001, then 0.002.
      image->BindColor(0, 0);
      blur_.Set("uStep", engine::Vector2{1.5f * (round + 1) / width_, 0});
      quad_.Draw();
      pong_.Bind(width_, height_);
      ping_.BindColor(0, 0);
      blur_.Set("uStep", engine::Vector2{0, 1.5f * (round + 1) / height_});
      quad_.Draw();
      image = &pong_;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(x, y, width_, height_);
  // Framebuffer and viewport are already set here, so a later vignette still lands in the right
  // place.
  if (!composite_.valid()) return;
  composite_.Use();
  image->BindColor(0, 0);
  outline_.BindDepth(1);
  composite_.Set("uImage", 0);
  composite_.Set("uDepth", 1);
  composite_.Set("uTexel", engine::Vector2{1.0f / width_, 1.0f / height_});
  composite_.Set("uOutline", fx.outline ? 1 : 0);
  composite_.Set("uClip", engine::Vector2{fx.nearClip, fx.farClip});
  quad_.Draw();
}

void Compositor::Vignette(float power, engine::Color color) {
  if (power <= 0 || !vignette_.valid()) return;
  vignette_.Use();
  vignette_.Set("uPower", power);
  vignette_.Set("uColor", color);
  glEnable(GL_BLEND);
  // Colour blends by source alpha, while the destination's alpha stays unchanged.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  quad_.Draw();
  glDisable(GL_BLEND);
}

}  // namespace tb::app::gl
