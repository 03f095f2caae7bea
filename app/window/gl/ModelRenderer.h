#pragma once
// Draws the models that renderers name by resource path (a mesh that is not one of the
// primitives): skinned on the GPU with the pose of the clip the object's animator plays (gl/Pose),
// lit in the two bands of the scene, in one draw per mesh: a see-through one in the same pass
// as the opaque ones, and a glowing body's rim shading into the glow colour.
#include <string>
#include <vector>

#include "engine/Renderer.h"
#include "gl/Model.h"
#include "gl/Pose.h"

namespace tb::app::gl {

class ModelRenderer {
 public:
  ModelRenderer();

  /// The model a renderer's mesh names ("PATH" or "PATH#MESH" for one mesh of it); null for
  /// the primitive shapes and for files that cannot be loaded.
  const Model* Find(const std::string& mesh);
  /// The joint matrices of `r` drawing `model` in this frame.
  const std::vector<engine::Matrix4>& Pose(const engine::MeshRenderer& r, const Model& model) { return poses_.Pose(r, model); }

  /// Sets the per-frame state of the program; Draw needs it after any other program ran.
  void Begin(const engine::Matrix4& viewProjection, engine::Vector3 light, engine::Vector3 eye);
  /// Draws the meshes of `model` that `mesh` names (all without "#") in `joints`' pose, tinted
  /// by `color` and glowing by `glow` (0: not); with `color`'s alpha below 1 see-through, its
  /// triangles nearest first so that it shows its outer surface only.
  void Draw(const Model& model, const std::string& mesh, const std::vector<engine::Matrix4>& joints, const engine::Matrix4& toWorld,
            engine::Color color, float glow) const;

 private:
  Program plain_, glowing_;  // the glowing draws' program shades the rim
  ModelCache cache_;
  BodyPoses poses_;
  engine::Vector3 eye_;
};

}  // namespace tb::app::gl
