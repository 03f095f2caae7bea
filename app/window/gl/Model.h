#pragma once
// Models from glTF binaries below Resources/ ("DynamicLoad/People_2.0/r_cat" is
// Resources/DynamicLoad/People_2.0/r_cat.glb): meshes on the GPU, the node tree with its
// skin, and the animation clips, sampled on the CPU into joint matrices that the vertex shader
// applies (up to kMaxJoints joints per model). The files are glTF's right-handed space; they
// are mirrored on x into the engine's left-handed one when loaded. Reading a file and posing
// its skeleton need no GL context; only Upload and drawing do.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gl/Gl.h"

namespace tb::app::gl {

constexpr int kMaxJoints = 32;

/// Floats per vertex of a model mesh: position 3, normal 3, colour 4, tint 1 (how much of the
/// material's colour multiplies the vertex colour), joints 4 and the first joint's weight 1.
constexpr int kMeshFloats = 16;

/// A mesh's triangles nearest first as a viewer sees the posed mesh: drawn in that order with
/// depth writes on, each pixel of a see-through mesh shows its nearest surface only, blended once.
class NearFirst {
 public:
  NearFirst(const std::vector<float>& vertices, const std::vector<unsigned>& indices);
  /// The mesh's indices, nearest triangle first for a viewer at `eye`, the mesh posed by the
  /// joint matrices `joints` (empty: as it is) and placed by `toWorld`.
  const std::vector<unsigned>& Sort(const std::vector<engine::Matrix4>& joints, const engine::Matrix4& toWorld, engine::Vector3 eye);

 private:
  struct Triangle {
    engine::Vector3 centre;
    int joint0, joint1;
    float weight0;
  };
  std::vector<unsigned> indices_;
  std::vector<Triangle> triangles_;
  // Reused from call to call.
  std::vector<std::pair<float, unsigned>> order_;
  std::vector<unsigned> sorted_;
};

/// One mesh of a model on the GPU, indexed.
class ModelMesh {
 public:
  ModelMesh(const std::string& name, const std::vector<float>& vertices, const std::vector<unsigned>& indices);
  ~ModelMesh();
  ModelMesh(const ModelMesh&) = delete;
  ModelMesh& operator=(const ModelMesh&) = delete;
  void Draw() const;
  /// Draws the triangles nearest first (NearFirst), through an index buffer of its own.
  void DrawNearFirst(const std::vector<engine::Matrix4>& joints, const engine::Matrix4& toWorld, engine::Vector3 eye) const;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  GLuint vao_ = 0, vbo_ = 0, ebo_ = 0;
  GLuint sortedVao_ = 0, sortedEbo_ = 0;  // the same vertices, the indices of the last sorted draw
  GLsizei count_ = 0;
  mutable NearFirst nearFirst_;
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
  /// Reads a .glb file; null with `error` filled when it cannot be read or used.
  static std::unique_ptr<Model> Load(const std::string& file, std::string& error);
  /// Puts the meshes read on the GPU and lets go of their vertices.
  void Upload();

  /// The clip named `name`, else "Idle", else the first; null when the model has none.
  const ModelClip* FindClip(const std::string& name) const;
  /// The local poses of every node at `time` seconds into `clip` (null: the rest pose).
  void Sample(const ModelClip* clip, float time, std::vector<NodePose>& out) const;
  /// The skin's joint matrices (model space) of the node poses; empty for a rigid model.
  void JointMatrices(const std::vector<NodePose>& poses, std::vector<engine::Matrix4>& out) const;

  bool skinned() const { return !joints_.empty(); }
  /// The meshes on the GPU, after Upload.
  const std::vector<std::unique_ptr<ModelMesh>>& meshes() const { return meshes_; }

 private:
  struct Node {
    NodePose rest;
    int parent = -1;
  };
  struct MeshData {
    std::string name;
    std::vector<float> vertices;  // kMeshFloats per vertex
    std::vector<unsigned> indices;
  };
  std::vector<Node> nodes_;  // parents before children
  std::vector<int> joints_;
  std::vector<engine::Matrix4> inverseBind_;
  std::vector<MeshData> read_;  // until Upload
  std::vector<std::unique_ptr<ModelMesh>> meshes_;
  std::vector<ModelClip> clips_;
  mutable std::vector<engine::Matrix4> global_;  // JointMatrices' node matrices, reused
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
