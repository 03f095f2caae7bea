#include "gl/Effects.h"

namespace tb::app::gl {
namespace {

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

const char* const kComposite = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uImage;
uniform sampler2D uGlow;
uniform sampler2D uDepth;
uniform vec2 uTexel;
uniform int uOutline;
uniform int uGlowOn;
uniform float uVignettePower;
uniform vec4 uVignetteColor;
uniform vec2 uClip;
out vec4 oColor;
float Distance(vec2 uv) {
  float d = texture(uDepth, uv).r * 2.0 - 1.0;
  return 2.0 * uClip.x * uClip.y / (uClip.y + uClip.x - d * (uClip.y - uClip.x));
}
void main() {
  vec3 c = texture(uImage, vUv).rgb;
  if (uOutline == 1) {
    // Dark lines where the distance jumps: the silhouettes and creases of the shapes.
    float here = Distance(vUv);
    float jump = 0.0;
    jump = max(jump, abs(Distance(vUv + vec2(uTexel.x, 0.0)) - here));
    jump = max(jump, abs(Distance(vUv - vec2(uTexel.x, 0.0)) - here));
    jump = max(jump, abs(Distance(vUv + vec2(0.0, uTexel.y)) - here));
    jump = max(jump, abs(Distance(vUv - vec2(0.0, uTexel.y)) - here));
    if (jump > 0.04 * here) c *= 0.25;
  }
  if (uGlowOn == 1 && texture(uGlow, vUv).a == 0.0) {
    // A band around glowing bodies, outside them, in their glow colour.
    vec4 g = vec4(0.0);
    for (int i = 0; i < 8; ++i) {
      float a = float(i) * 0.7853981634;
      for (float r = 1.5; r <= 4.5; r += 1.5) g = max(g, texture(uGlow, vUv + vec2(cos(a), sin(a)) * uTexel * r));
    }
    c = mix(c, g.rgb, g.a);
  }
  if (uVignettePower > 0.0) {
    float d = length(vUv - 0.5) * 1.5;
    float amount = clamp(d * d * uVignettePower, 0.0, 1.0) * uVignetteColor.a;
    c = mix(c, uVignetteColor.rgb, amount);
  }
  oColor = vec4(c, 1.0);
}
)";

}  // namespace

Compositor::Compositor() : blur_("blur", kFullScreenVertex, kBlur), composite_("composite", kFullScreenVertex, kComposite) {}

Target& Compositor::BeginScene(int width, int height) {
  width_ = width;
  height_ = height;
  scene_.Bind(width, height);
  return scene_;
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
  if (!composite_.valid()) return;
  composite_.Use();
  image->BindColor(0, 0);
  scene_.BindColor(1, 1);
  scene_.BindDepth(2);
  composite_.Set("uImage", 0);
  composite_.Set("uGlow", 1);
  composite_.Set("uDepth", 2);
  composite_.Set("uTexel", engine::Vector2{1.0f / width_, 1.0f / height_});
  composite_.Set("uOutline", fx.outline ? 1 : 0);
  composite_.Set("uGlowOn", fx.glow ? 1 : 0);
  composite_.Set("uVignettePower", fx.vignettePower);
  composite_.Set("uVignetteColor", fx.vignetteColor);
  composite_.Set("uClip", engine::Vector2{fx.nearClip, fx.farClip});
  quad_.Draw();
}

}  // namespace tb::app::gl
