#pragma once
// Draws the models that renderers name by resource path (a mesh that is not one of the
// primitives): skinned on the GPU with the pose of the clip the object's animator plays, lit
// in the two bands of the scene. Each drawn renderer keeps a small animation track: the clip,
// its time, the clip it blends from over kBlendSeconds, and how fast it moves (the run clip
// plays at the body's speed).
#include <map>
#include <string>
#include <vector>

#include "engine/Renderer.h"
#include "gl/Model.h"

namespace tb::app::gl {

class ModelRenderer {
 public:
  /// Seconds over which a change of clip blends.
  static constexpr float kBlendSeconds = 0.1f;
  /// World units per second of a running character at speed factor 1: the run clip's pace.
  static constexpr float kRunSpeed = 5.0f;

  ModelRenderer();

  /// The model a renderer's mesh names ("PATH" or "PATH#MESH" for one mesh of it); null for
  /// the primitive shapes and for files that cannot be loaded.
  const Model* Find(const std::string& mesh);
  /// Poses `model` for `r` in this frame (once per frame, whoever asks) and answers the index
  /// of its joint matrices for Draw.
  int Pose(const engine::MeshRenderer& r, const Model& model, const engine::Matrix4& world);

  /// Sets the per-frame state of the program; Draw needs it after any other program ran.
  void Begin(const engine::Matrix4& viewProjection, engine::Vector3 light) const;
  /// Draws the meshes of `model` that `mesh` names (all without "#"), tinted by `color`,
  /// moved out along the normals by `inflate` (glow hulls) and unlit when `flat`.
  void Draw(const Model& model, const std::string& mesh, int pose, const engine::Matrix4& toWorld, engine::Color color,
            float inflate, bool flat) const;

 private:
  struct Track {
    std::string clip, from;      // the clip playing and the one it blends from
    float time = 0, fromTime = 0;  // seconds into each
    float sinceChange = 1;       // seconds since the clip changed
    engine::Vector3 lastPosition;
    float speed = 0;  // smoothed world units per second
    int frame = -1;   // frame of the last advance
    int pose = -1;    // index into poses_ for that frame
  };
  void Advance(Track& track, const engine::MeshRenderer& r, const Model& model, const engine::Matrix4& world);

  Program program_;
  ModelCache cache_;
  std::map<const engine::MeshRenderer*, Track> tracks_;
  std::vector<std::vector<engine::Matrix4>> poses_;  // this frame's joint matrices, reused
  size_t usedPoses_ = 0;
  int frame_ = -1;
  std::vector<NodePose> scratchA_, scratchB_;
};

}  // namespace tb::app::gl
