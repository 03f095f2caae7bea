/*
 * Reads binary glTF models into meshes, a node tree, a skin and animation clips, and turns clips
 * into joint matrices for drawing. The data is mirrored on x while loading, so that sampling and
 * drawing work in the engine's space. Model::Load makes no GL calls and keeps the geometry in
 * memory; Upload then moves it into GL buffers and needs the context, and ModelCache runs the two
 * in turn. For a frame, Sample fills one pose per node, BlendPoses can mix two such sets, and
 * JointMatrices makes the matrices by which DrawNearFirst orders its triangles.
 */
#include "gl/Model.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "engine/Application.h"
#include "engine/Log.h"

namespace tb::app::gl {
namespace {

using engine::Matrix4;
using engine::Quaternion;
using engine::Vector3;

/// Reads an accessor as floats (normalised integers scaled to 0..1), `width` per element.
std::vector<float> ReadFloats(const tinygltf::Model& m, int index, int& width) {
  std::vector<float> out;
  // A width of 0 tells the caller that nothing could be read, be it for a missing accessor, a bad
  // index or an unsupported type.
  width = 0;
  if (index < 0 || index >= static_cast<int>(m.accessors.size())) return out;
  const tinygltf::Accessor& a = m.accessors[index];
  if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) return out;
  const tinygltf::BufferView& v = m.bufferViews[a.bufferView];
  if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size())) return out;
  const std::vector<unsigned char>& data = m.buffers[v.buffer].data;
  width = tinygltf::GetNumComponentsInType(a.type);
  int size = tinygltf::GetComponentSizeInBytes(a.componentType);
  if (width <= 0 || size <= 0) return width = 0, out;
  size_t stride = a.ByteStride(v) > 0 ? static_cast<size_t>(a.ByteStride(v)) : static_cast<size_t>(width * size);
  size_t start = v.byteOffset + a.byteOffset;
  // The last element has to end inside both the buffer and its view. Three packed float triples
  // have stride 12, so they need 2 * 12 + 12 = 36 bytes from the start.
  if (a.count > 0 && start + stride * (a.count - 1) + static_cast<size_t>(width * size) > std::min(data.size(), v.byteOffset + v.byteLength))
    return width = 0, out;
  out.reserve(a.count * width);
  for (size_t i = 0; i < a.count; ++i) {
    const unsigned char* p = data.data() + start + i * stride;
    for (int c = 0; c < width; ++c, p += size) {
      float f = 0;
      switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&f, p, 4); break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: f = a.normalized ? *p / 255.0f : *p; break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          uint16_t u;
          std::memcpy(&u, p, 2);
          f = a.normalized ? u / 65535.0f : u;
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
          uint32_t u;
          std::memcpy(&u, p, 4);
          f = static_cast<float>(u);
          break;
        }
        default: return width = 0, std::vector<float>{};
      }
      out.push_back(f);
    }
  }
  return out;
}

/// glTF's right-handed space into the engine's left-handed one: a mirror on x.
Vector3 Mirror(Vector3 v) { return {-v.x, v.y, v.z}; }
// A rotation about x is the same in the mirror, while those about y and z turn the other way.
Quaternion Mirror(Quaternion q) { return {q.x, -q.y, -q.z, q.w}; }
Matrix4 Mirror(const Matrix4& m) {
  // s is its own inverse, so Mirror(a) * Mirror(b) equals Mirror(a * b); mirrored node and bind
  // matrices can therefore be multiplied as they are.
  Matrix4 s = Matrix4::TRS({}, Quaternion::identity(), {-1, 1, 1});
  return s * m * s;
}

Vector3 LerpV(Vector3 a, Vector3 b, float t) { return Vector3::Lerp(a, b, t); }

/// `p` moved by the affine matrix `m`.
Vector3 Place(const Matrix4& m, Vector3 p) {
  return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12], m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
          m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

}  // namespace

NearFirst::NearFirst(const std::vector<float>& vertices, const std::vector<unsigned>& indices) : indices_(indices) {
  // A triangle follows the joints of its first corner.
  for (size_t k = 0; k + 2 < indices.size(); k += 3) {
    const float* a = vertices.data() + size_t{indices[k]} * kMeshFloats;
    Vector3 centre;
    for (int c = 0; c < 3; ++c) {
      const float* p = vertices.data() + size_t{indices[k + c]} * kMeshFloats;
      centre = centre + Vector3{p[0], p[1], p[2]} * (1.0f / 3);
    }
    // Floats 11, 12 and 15 are the first two joints and the first weight, in the order Load writes
    // them.
    triangles_.push_back({centre, static_cast<int>(a[11]), static_cast<int>(a[12]), a[15]});
  }
}

// Puts the triangle nearest to `eye` first, measuring from the posed centres in mesh space. The
// returned reference is to a buffer that the next call refills.
const std::vector<unsigned>& NearFirst::Sort(const std::vector<Matrix4>& joints, const Matrix4& toWorld, Vector3 eye) {
  const Vector3 viewer = toWorld.Inverse().MultiplyPoint(eye);  // in the mesh's own space
  const int count = static_cast<int>(joints.size());
  order_.clear();
  for (size_t t = 0; t < triangles_.size(); ++t) {
    const Triangle& tri = triangles_[t];
    // A weight0 of 0.75 puts the centre three quarters of the way from its place under joint1 to
    // that under joint0. Without matrices for both joints the unposed centre is used.
    Vector3 p = tri.joint0 < count && tri.joint1 < count
                    ? LerpV(Place(joints[tri.joint1], tri.centre), Place(joints[tri.joint0], tri.centre), tri.weight0)
                    : tri.centre;
    order_.emplace_back(Vector3::Distance(p, viewer), static_cast<unsigned>(t));
  }
  // Pairs compare by distance and then by triangle number, so equal distances keep the file's
  // order.
  std::sort(order_.begin(), order_.end());
  sorted_.clear();
  for (const auto& [distance, t] : order_) sorted_.insert(sorted_.end(), indices_.begin() + t * 3, indices_.begin() + t * 3 + 3);
  return sorted_;
}

ModelMesh::ModelMesh(const std::string& name, const std::vector<float>& vertices, const std::vector<unsigned>& indices)
    : name_(name), count_(static_cast<GLsizei>(indices.size())), nearFirst_(vertices, indices) {
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  // Two vertex arrays over the same vertices: the file's triangles, and the sorted ones of a
  // see-through draw. Attributes 0..5 as kMeshFloats lists them (the second joint takes the
  // rest of the weight; our models bind each vertex to one or two).
  for (auto [vao, ebo, data, usage] : {std::tuple{&vao_, &ebo_, indices.data(), GL_STATIC_DRAW},
                                       std::tuple{&sortedVao_, &sortedEbo_, static_cast<const unsigned*>(nullptr), GL_STREAM_DRAW}}) {
    // Each vertex array records its own element buffer, while both take their attributes from
    // vbo_, which stays bound throughout the loop.
    glGenVertexArrays(1, vao);
    glBindVertexArray(*vao);
    glGenBuffers(1, ebo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), data, usage);
    const GLsizei stride = kMeshFloats * sizeof(float);
    // The sizes add up to the 16 floats that Load writes per vertex; the two lists and kMeshFloats
    // must change together.
    const int sizes[] = {3, 3, 4, 1, 4, 1};
    int offset = 0;
    for (int i = 0; i < 6; ++i) {
      glEnableVertexAttribArray(i);
      glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset * sizeof(float)));
      offset += sizes[i];
    }
  }
  glBindVertexArray(0);
}

ModelMesh::~ModelMesh() {
  glDeleteBuffers(1, &sortedEbo_);
  glDeleteBuffers(1, &ebo_);
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &sortedVao_);
  glDeleteVertexArrays(1, &vao_);
}

void ModelMesh::Draw() const {
  glBindVertexArray(vao_);
  glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr);
}

void ModelMesh::DrawNearFirst(const std::vector<Matrix4>& joints, const Matrix4& toWorld, Vector3 eye) const {
  const std::vector<unsigned>& sorted = nearFirst_.Sort(joints, toWorld, eye);
  // Bound before the upload, because the element buffer being written is the one this vertex array
  // records.
  glBindVertexArray(sortedVao_);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sorted.size() * sizeof(unsigned)), sorted.data());
  glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr);
}

// Returns null with `error` set when the file, skin or geometry cannot be used; an unusable
// animation channel is only skipped.
std::unique_ptr<Model> Model::Load(const std::string& file, std::string& error) {
  tinygltf::TinyGLTF loader;
  tinygltf::Model m;
  std::string warning;
  if (!loader.LoadBinaryFromFile(&m, &error, &warning, file)) {
    if (error.empty()) error = "cannot read";
    return nullptr;
  }
  auto model = std::make_unique<Model>();
  // Nodes, reordered so that parents come first.
  const int n = static_cast<int>(m.nodes.size());
  // `order` lists the file's node numbers in their new order and indexOf maps back. If node 1 is
  // the parent of node 0, order becomes {1, 0}, and node 0 is stored at 1 with parent 0.
  std::vector<int> parentOf(n, -1), order, indexOf(n, -1);
  for (int i = 0; i < n; ++i)
    for (int c : m.nodes[i].children)
      if (c >= 0 && c < n) parentOf[c] = i;
  for (int i = 0; i < n; ++i)
    if (parentOf[i] < 0) order.push_back(i);
  // The list grows while it is walked, so children land behind their parents, level by level.
  // JointMatrices depends on this.
  for (size_t k = 0; k < order.size(); ++k)
    for (int c : m.nodes[order[k]].children)
      if (c >= 0 && c < n && indexOf[c] < 0 && std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
  for (size_t k = 0; k < order.size(); ++k) indexOf[order[k]] = static_cast<int>(k);
  for (int i : order) {
    const tinygltf::Node& src = m.nodes[i];
    Node node;
    // A part the file leaves out keeps the node's default. Scale is not mirrored, since flipping x
    // twice leaves a diagonal matrix unchanged.
    if (src.translation.size() == 3) node.rest.t = Mirror(Vector3{float(src.translation[0]), float(src.translation[1]), float(src.translation[2])});
    if (src.rotation.size() == 4)
      node.rest.r = Mirror(Quaternion{float(src.rotation[0]), float(src.rotation[1]), float(src.rotation[2]), float(src.rotation[3])});
    if (src.scale.size() == 3) node.rest.s = {float(src.scale[0]), float(src.scale[1]), float(src.scale[2])};
    node.parent = parentOf[i] >= 0 ? indexOf[parentOf[i]] : -1;
    model->nodes_.push_back(node);
  }
  if (!m.skins.empty()) {
    const tinygltf::Skin& skin = m.skins[0];
    if (static_cast<int>(skin.joints.size()) > kMaxJoints) return error = "more than " + std::to_string(kMaxJoints) + " joints", nullptr;
    int width = 0;
    std::vector<float> ibm = ReadFloats(m, skin.inverseBindMatrices, width);
    for (size_t j = 0; j < skin.joints.size(); ++j) {
      int node = skin.joints[j];
      if (node < 0 || node >= n) return error = "a joint is no node", nullptr;
      model->joints_.push_back(indexOf[node]);
      Matrix4 inverse;
      if (width == 16 && ibm.size() >= (j + 1) * 16) std::copy_n(ibm.data() + j * 16, 16, inverse.m);
      model->inverseBind_.push_back(Mirror(inverse));
    }
  }
  for (const tinygltf::Mesh& mesh : m.meshes) {
    std::vector<float> vertices;
    std::vector<unsigned> indices;
    for (const tinygltf::Primitive& prim : mesh.primitives) {
      if (prim.mode != TINYGLTF_MODE_TRIANGLES || !prim.attributes.count("POSITION")) continue;
      auto attr = [&](const char* name, int& width) {
        auto it = prim.attributes.find(name);
        return it == prim.attributes.end() ? (width = 0, std::vector<float>{}) : ReadFloats(m, it->second, width);
      };
      int wp, wn, wc, wt, wj, ww;
      std::vector<float> pos = attr("POSITION", wp), nrm = attr("NORMAL", wn), col = attr("COLOR_0", wc), tint = attr("_TINT", wt),
                         joints = attr("JOINTS_0", wj), weights = attr("WEIGHTS_0", ww);
      if (wp != 3) return error = "mesh " + mesh.name + ": positions unreadable", nullptr;
      // Primitives of one mesh share a vertex list, so their indices are shifted by the vertices
      // already there: with 100 stored, index 5 becomes 105.
      size_t count = pos.size() / 3, base = vertices.size() / kMeshFloats;
      for (size_t v = 0; v < count; ++v) {
        Vector3 p = Mirror(Vector3{pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2]});
        Vector3 q = wn == 3 && nrm.size() >= (v + 1) * 3 ? Mirror(Vector3{nrm[v * 3], nrm[v * 3 + 1], nrm[v * 3 + 2]}) : Vector3::up();
        float c[4] = {1, 1, 1, 1};
        for (int k = 0; k < std::min(wc, 4); ++k)
          if (col.size() >= (v + 1) * wc) c[k] = col[v * wc + k];
        float t = wt == 1 && tint.size() > v ? tint[v] : 1.0f;
        float j[4] = {0, 0, 0, 0}, w0 = 1;
        if (wj == 4 && joints.size() >= (v + 1) * 4)
          for (int k = 0; k < 4; ++k) j[k] = std::min(joints[v * 4 + k], static_cast<float>(kMaxJoints - 1));
        if (ww == 4 && weights.size() >= (v + 1) * 4) {
          // Only two joints count, so their weights are scaled to add up to 1: 0.5 and 0.3 give w0
          // = 0.625, leaving 0.375 for the second.
          float sum = weights[v * 4] + weights[v * 4 + 1];
          w0 = sum > 0 ? weights[v * 4] / sum : 1;
        }
        vertices.insert(vertices.end(), {p.x, p.y, p.z, q.x, q.y, q.z, c[0], c[1], c[2], c[3], t, j[0], j[1], j[2], j[3], w0});
      }
      int wi = 0;
      std::vector<float> idx = ReadFloats(m, prim.indices, wi);
      if (wi != 1 || idx.size() % 3) return error = "mesh " + mesh.name + ": indices unreadable", nullptr;
      // The mirror turns the winding; swap two corners to keep faces anticlockwise about their normals.
      for (size_t k = 0; k + 2 < idx.size(); k += 3) {
        unsigned a = static_cast<unsigned>(idx[k]), b = static_cast<unsigned>(idx[k + 1]), c = static_cast<unsigned>(idx[k + 2]);
        // Checked against this primitive's own vertices, because NearFirst later reads the vertex
        // array by these numbers unchecked.
        if (a >= count || b >= count || c >= count) return error = "mesh " + mesh.name + ": index out of range", nullptr;
        indices.insert(indices.end(), {static_cast<unsigned>(base + a), static_cast<unsigned>(base + c), static_cast<unsigned>(base + b)});
      }
    }
    if (!indices.empty()) model->read_.push_back({mesh.name, std::move(vertices), std::move(indices)});
  }
  if (model->read_.empty()) return error = "no triangle mesh", nullptr;
  for (const tinygltf::Animation& a : m.animations) {
    ModelClip clip;
    clip.name = a.name;
    for (const tinygltf::AnimationChannel& ch : a.channels) {
      if (ch.sampler < 0 || ch.sampler >= static_cast<int>(a.samplers.size()) || ch.target_node < 0 || ch.target_node >= n) continue;
      const tinygltf::AnimationSampler& s = a.samplers[ch.sampler];
      ModelClip::Channel c;
      c.node = indexOf[ch.target_node];
      c.path = ch.target_path == "translation" ? 0 : ch.target_path == "rotation" ? 1 : ch.target_path == "scale" ? 2 : -1;
      int wt = 0, wv = 0;
      c.times = ReadFloats(m, s.input, wt);
      c.values = ReadFloats(m, s.output, wv);
      int want = c.path == 1 ? 4 : 3;
      // Drops channels that do not hold one value per key, such as cubic splines with their three,
      // and paths other than the three above.
      if (c.path < 0 || wt != 1 || wv != want || c.times.empty() || c.values.size() != c.times.size() * want) continue;
      for (size_t k = 0; k < c.times.size(); ++k) {
        float* v = c.values.data() + k * want;
        // The same sign changes as Mirror makes, so that keys and rest poses share one space.
        if (c.path == 0) v[0] = -v[0];
        if (c.path == 1) v[1] = -v[1], v[2] = -v[2];
      }
      clip.length = std::max(clip.length, c.times.back());
      clip.channels.push_back(std::move(c));
    }
    model->clips_.push_back(std::move(clip));
  }
  return model;
}

// Needs the GL context current. read_ is emptied at the end, so a second call adds nothing.
void Model::Upload() {
  for (const MeshData& m : read_) meshes_.push_back(std::make_unique<ModelMesh>(m.name, m.vertices, m.indices));
  read_.clear();
}

const ModelClip* Model::FindClip(const std::string& name) const {
  // Tries the wanted name, then "Idle"; after that the first clip serves, and null is left for a
  // model without clips.
  for (const std::string& wanted : {name, std::string("Idle")})
    for (const ModelClip& c : clips_)
      if (c.name == wanted) return &c;
  return clips_.empty() ? nullptr : &clips_.front();
}

void Model::Sample(const ModelClip* clip, float time, std::vector<NodePose>& out) const {
  out.resize(nodes_.size());
  // Starting from the rest pose keeps a node, or a part of its pose, at rest when no channel
  // drives it.
  for (size_t i = 0; i < nodes_.size(); ++i) out[i] = nodes_[i].rest;
  if (!clip) return;
  for (const ModelClip::Channel& c : clip->channels) {
    const std::vector<float>& t = c.times;
    // k is the first key later than `time`. With keys at 0, 1 and 2, time 1.25 gives a = 1, b = 2
    // and f = 0.25. Before the first key or after the last, a equals b and that key holds; looping
    // is left to the caller.
    size_t k = std::upper_bound(t.begin(), t.end(), time) - t.begin();
    size_t a = k == 0 ? 0 : k - 1, b = std::min(k, t.size() - 1);
    float f = b == a || t[b] <= t[a] ? 0 : engine::Clamp01((time - t[a]) / (t[b] - t[a]));
    NodePose& pose = out[c.node];
    if (c.path == 1) {
      const float *p = c.values.data() + a * 4, *q = c.values.data() + b * 4;
      pose.r = Quaternion::Slerp({p[0], p[1], p[2], p[3]}, {q[0], q[1], q[2], q[3]}, f);
    } else {
      const float *p = c.values.data() + a * 3, *q = c.values.data() + b * 3;
      Vector3 v = LerpV({p[0], p[1], p[2]}, {q[0], q[1], q[2]}, f);
      (c.path == 0 ? pose.t : pose.s) = v;
    }
  }
}

// `out` stays empty for a model without a skin or when the poses do not match its nodes in number,
// and Sort then uses unposed centres. global_ is scratch memory shared between calls, so two
// threads must not call this on one model at once.
void Model::JointMatrices(const std::vector<NodePose>& poses, std::vector<Matrix4>& out) const {
  out.clear();
  if (joints_.empty() || poses.size() != nodes_.size()) return;
  global_.resize(nodes_.size());
  for (size_t i = 0; i < nodes_.size(); ++i) {
    Matrix4 local = Matrix4::TRS(poses[i].t, poses[i].r, poses[i].s);
    // One pass is enough because a parent's index is lower than its child's, so its matrix is
    // ready.
    global_[i] = nodes_[i].parent >= 0 ? global_[nodes_[i].parent] * local : local;
  }
  // The inverse bind matrix first takes a vertex into the joint's own space, then the posed joint
  // carries it along.
  for (size_t j = 0; j < joints_.size(); ++j) out.push_back(global_[joints_[j]] * inverseBind_[j]);
}

// The result is written to b: t = 0 gives a's pose and t = 1 keeps b's. Sets of different size
// leave b untouched.
void BlendPoses(const std::vector<NodePose>& a, std::vector<NodePose>& b, float t) {
  if (a.size() != b.size()) return;
  for (size_t i = 0; i < a.size(); ++i) {
    b[i].t = LerpV(a[i].t, b[i].t, t);
    b[i].r = Quaternion::Slerp(a[i].r, b[i].r, t);
    b[i].s = LerpV(a[i].s, b[i].s, t);
  }
}

const Model* ModelCache::Get(const std::string& name) {
  auto found = models_.find(name);
  if (found != models_.end()) return found->second.get();
  std::string error;
  std::string file = engine::Application::contentPath() + "/Resources/" + name + ".glb";
  std::unique_ptr<Model> model = Model::Load(file, error);
  if (model) model->Upload();
  else engine::Log::Warning("Model: cannot load " + file + ": " + error);
  // A failed load is stored as null too, so a missing file is tried and logged once per name. The
  // cache keeps ownership of the model.
  return models_.emplace(name, std::move(model)).first->second.get();
}

}  // namespace tb::app::gl
