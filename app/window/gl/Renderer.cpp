#include "gl/Renderer.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/Settings.h"
#include "engine/World.h"

namespace tb::app::gl {
namespace {

void FindCameras(engine::GameObject& go, std::vector<engine::Camera*>& out) {
  if (!go.activeInHierarchy()) return;
  for (auto* c : go.GetComponents<engine::Camera>())
    if (c->enabled()) out.push_back(c);
  engine::Transform* t = go.transform();
  for (int i = 0; i < t->childCount(); ++i) FindCameras(*t->GetChild(i)->gameObject(), out);
}

}  // namespace

Renderer::Renderer() : ui_(DefaultFontFile()) {}

void Renderer::DrawFrame(int drawableWidth, int drawableHeight, Viewport view, const PointerState& pointer) {
  std::vector<engine::Camera*> cameras;
  for (engine::GameObject* root : engine::World::Current().roots()) FindCameras(*root, cameras);
  std::stable_sort(cameras.begin(), cameras.end(), [](auto* a, auto* b) { return a->depth < b->depth; });

  // Bars around the letterboxed view.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableWidth, drawableHeight);
  if (view.width != drawableWidth || view.height != drawableHeight) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glEnable(GL_SCISSOR_TEST);
  glScissor(view.x, view.y, view.width, view.height);

  EffectSwitches fx;
  const engine::Camera* outlining = nullptr;  // the camera whose view of the "OUTLINE" layer is outlined
  for (engine::Camera* cam : cameras) {
    fx.blur = fx.blur || cam->blur;
    fx.outline = fx.outline || cam->outline;
    if (cam->outline && !outlining) outlining = cam;
    if (cam->vignette && cam->vignettePower > fx.vignettePower) {
      fx.vignettePower = cam->vignettePower;
      fx.vignetteColor = cam->vignetteColor;
    }
  }
  // The main camera's clip planes turn its depth into distances for the outline.
  if (const engine::Camera* main = engine::Camera::main() ? engine::Camera::main() : cameras.empty() ? nullptr : cameras.front()) {
    fx.nearClip = main->nearClipPlane;
    fx.farClip = main->farClipPlane;
  }
  bool offscreen = false;
  for (engine::Camera* cam : cameras) {
    for (engine::GameObject* root : engine::World::Current().roots()) scene_.Collect(*root, nullptr, cam->cullingMask, true);
    if (cam == cameras.front()) {
      // Blur and outline need the scene as an image; without them it goes straight to the screen.
      offscreen = Compositor::NeedsImage(fx);
      if (offscreen) {
        glDisable(GL_SCISSOR_TEST);  // the off-screen image is the view's size, at its own origin
        compositor_.BeginScene(view.width, view.height);
      } else {
        glViewport(view.x, view.y, view.width, view.height);
      }
      // The first camera clears to the sky: a sky material when the scene has one, else its background.
      engine::Color sky = scene_.sky().value_or(cam->backgroundColor);
      scene_.ForgetSky();
      glClearColor(sky.r, sky.g, sky.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
      // Later cameras draw over the earlier ones' image with a fresh depth.
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    scene_.Draw(SceneRenderer::ViewProjection(*cam, static_cast<float>(view.width), static_cast<float>(view.height)),
                SceneRenderer::Viewpoint(*cam));
  }
  if (offscreen && outlining) {
    // Only the objects on the outline layer (none when the settings have no such layer).
    compositor_.BeginOutline();
    if (const int layer = engine::LayerMask::NameToLayer("OUTLINE"); layer >= 0) {
      for (engine::GameObject* root : engine::World::Current().roots()) scene_.Collect(*root, nullptr, 1 << layer, true);
      scene_.Draw(SceneRenderer::ViewProjection(*outlining, static_cast<float>(view.width), static_cast<float>(view.height)),
                  SceneRenderer::Viewpoint(*outlining));
    }
  }
  if (offscreen) {
    compositor_.Finish(fx, 0, view.x, view.y);
    glEnable(GL_SCISSOR_TEST);
  }
  compositor_.Vignette(fx.vignettePower, fx.vignetteColor);
  if (cameras.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(view.x, view.y, view.width, view.height);
  ui_.Draw(view.width, view.height, pointer, scene_);
  glDisable(GL_SCISSOR_TEST);
}

std::vector<unsigned char> Renderer::ReadPixels(int width, int height) const {
  std::vector<unsigned char> rows(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL reads bottom row first.
  std::vector<unsigned char> out(rows.size());
  size_t stride = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) std::copy_n(rows.data() + (height - 1 - y) * stride, stride, out.data() + y * stride);
  return out;
}

}  // namespace tb::app::gl
