#pragma once
// The 3D scene: every enabled MeshRenderer / SkinnedMeshRenderer of the active objects as a lit
// primitive or model (gl/ModelRenderer) in its material and tint, opaque ones first, translucent ones after them from far
// to near; objects that have no renderer anywhere above or below them are drawn from their
// solid colliders instead, so content without looks still shows where its parts are.
#include <memory>
#include <optional>
#include <vector>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "gl/Gl.h"
#include "gl/ModelRenderer.h"

namespace engine {
class MeshRenderer;
}

namespace tb::app::gl {

class SceneRenderer {
 public:
  SceneRenderer();

  /// Collects the drawable objects of the subtree; `toWorld` maps the root's parent space to
  /// the space the camera sees (null: the root's own world placement). Subtrees under a
  /// Canvas are left to the canvas (`skipCanvases`).
  void Collect(engine::GameObject& root, const engine::Matrix4* toWorld, int cullingMask, bool skipCanvases);
  /// Draws what was collected into the bound target, each renderer in one draw, and forgets
  /// it. `eye` is the viewer's world position.
  void Draw(const engine::Matrix4& viewProjection, engine::Vector3 eye);

  /// The colour of the sky material collected last, if any (the background of the frame).
  const std::optional<engine::Color>& sky() const { return sky_; }
  void ForgetSky() { sky_.reset(); }

  /// The view and projection of `cam` for a `width` x `height` image.
  static engine::Matrix4 ViewProjection(const engine::Camera& cam, float width, float height);
  /// Where `cam`'s viewer stands for shading and the drawing order: its position, or for an
  /// orthographic camera far behind it, so that its rays are as good as parallel.
  static engine::Vector3 Viewpoint(const engine::Camera& cam);

 private:
  struct Item {
    const Mesh* mesh;
    engine::Matrix4 model;  // local primitive (centre, size) to world
    engine::Color color;
    float glow;
    bool capsule;
    engine::Vector3 size;
    float distance;  // to the viewer, for the drawing order
    const Model* figure = nullptr;  // a model instead of the primitive `mesh`
    const std::string* figureMesh = nullptr;  // the renderer's mesh name (which meshes of it)
    const std::vector<engine::Matrix4>* joints = nullptr;  // its pose this frame
  };
  void Walk(engine::GameObject& go, const engine::Matrix4& parent, int cullingMask, bool skipCanvases, bool looksAbove);
  void AddRenderer(const engine::MeshRenderer& r, const engine::Matrix4& world);
  void AddColliders(engine::GameObject& go, const engine::Matrix4& world);
  void DrawItem(const Item& item);

  Program plain_, glowing_;  // the glowing draws' program shades the rim
  ModelRenderer figures_;
  std::unique_ptr<Mesh> box_, sphere_, capsule_, cylinder_, quad_;
  std::vector<Item> opaque_, translucent_;
  std::optional<engine::Color> sky_;
};

}  // namespace tb::app::gl
