#pragma once
// Models from glTF binaries below Resources/ ("DynamicLoad/People_2.0/r_cat" is
// Resources/DynamicLoad/People_2.0/r_cat.glb): meshes on the GPU, the node tree with its
// skin, and the animation clips, sampled on the CPU into joint matrices that the vertex shader
// applies (up to kMaxJoints joints per model). The files are glTF's right-handed space; they
// are mirrored on x into the engine's left-handed one when loaded.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gl/Gl.h"

namespace tb::app::gl {

constexpr int kMaxJoints = 32;

/// One mesh of a model: position, normal, colour, tint (how much of the material's colour
/// multiplies the vertex colour), joints and weights, indexed.
class ModelMesh {
 public:
  ModelMesh(const std::string& name, const std::vector<float>& vertices, const std::vector<unsigned>& indices);
  ~ModelMesh();
  ModelMesh(const ModelMesh&) = delete;
  ModelMesh& operator=(const ModelMesh&) = delete;
  void Draw() const;
  const std::string& name() const { return name_; }
  /// Floats per vertex in the `vertices` given to the constructor.
  static constexpr int kFloats = 16;

 private:
  std::string name_;
  GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
  GLsizei count_ = 0;
};

/// A node's local placement.
struct NodePose {
  engine::Vector3 t;
  engine::Quaternion r;
  engine::Vector3 s = engine::Vector3::one();
};

struct ModelClip {
  struct Channel {
    int node = 0;
    int path = 0;  // 0 translation, 1 rotation, 2 scale
    std::vector<float> times, values;
  };
  std::string name;
  float length = 0;  ///< seconds: the last key
  std::vector<Channel> channels;
};

class Model {
 public:
  /// Loads a .glb file; null with `error` filled when it cannot be read or used.
  static std::unique_ptr<Model> Load(const std::string& file, std::string& error);

  /// The clip named `name`, else "Idle", else the first; null when the model has none.
  const ModelClip* FindClip(const std::string& name) const;
  /// The local poses of every node at `time` seconds into `clip` (null: the rest pose).
  void Sample(const ModelClip* clip, float time, std::vector<NodePose>& out) const;
  /// The skin's joint matrices (model space) of the node poses; empty for a rigid model.
  void JointMatrices(const std::vector<NodePose>& poses, std::vector<engine::Matrix4>& out) const;

  bool skinned() const { return !joints_.empty(); }
  const std::vector<std::unique_ptr<ModelMesh>>& meshes() const { return meshes_; }

 private:
  struct Node {
    NodePose rest;
    int parent = -1;
  };
  std::vector<Node> nodes_;  // parents before children
  std::vector<int> joints_;
  std::vector<engine::Matrix4> inverseBind_;
  std::vector<std::unique_ptr<ModelMesh>> meshes_;
  std::vector<ModelClip> clips_;
};

/// The models of one GL context by resource name, loaded on first use; a file that fails is
/// logged once and answers null from then on.
class ModelCache {
 public:
  const Model* Get(const std::string& name);

 private:
  std::map<std::string, std::unique_ptr<Model>> models_;
};

/// Blends two poses node by node: `b` by the share `t`.
void BlendPoses(const std::vector<NodePose>& a, std::vector<NodePose>& b, float t);

}  // namespace tb::app::gl
