#include "gl/ModelRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/Animator.h"
#include "engine/World.h"

namespace tb::app::gl {
namespace {

using engine::Matrix4;
using engine::Vector3;

const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aTint;
layout(location = 4) in vec4 aJoints;
layout(location = 5) in float aWeight;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat4 uJoints[32];
uniform int uSkinned;
uniform float uInflate;
out vec3 vNormal;
out vec4 vColor;
out float vTint;
void main() {
  mat4 skin = mat4(1.0);
  if (uSkinned == 1)
    skin = uJoints[int(aJoints.x)] * aWeight + uJoints[int(aJoints.y)] * (1.0 - aWeight);
  mat4 m = uModel * skin;
  vNormal = normalize(transpose(inverse(mat3(m))) * aNormal);
  vec4 world = m * vec4(aPos, 1.0);
  world.xyz += vNormal * uInflate;
  vColor = aColor;
  vTint = aTint;
  gl_Position = uViewProjection * world;
}
)";

// The scene's two bands of light; the material's colour multiplies the tinted share.
const char* const kFragment = "#version 330 core\n" TB_GLSL_LIGHT_BANDS R"(
in vec3 vNormal;
in vec4 vColor;
in float vTint;
uniform vec4 uColor;
uniform vec3 uLight;
uniform int uFlat;
out vec4 oColor;
void main() {
  if (uFlat == 1) {
    oColor = uColor;
    return;
  }
  vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
  float shade = LightBands(n, uLight);
  vec3 rgb = vColor.rgb * mix(vec3(1.0), uColor.rgb, vTint);
  oColor = vec4(rgb * shade, uColor.a);
}
)";

std::string ModelName(const std::string& mesh) { return mesh.substr(0, mesh.find('#')); }

const engine::Animator* AnimatorOf(const engine::MeshRenderer& r) {
  int depth = 0;
  for (engine::Transform* t = r.transform(); t && depth < 3; t = t->parent(), ++depth)
    if (auto* a = t->gameObject()->GetComponent<engine::Animator>()) return a;
  return nullptr;
}

/// Seconds into a clip of `length` after `time`: wrapped when it loops, held at its end otherwise.
float Wrap(float time, float length, bool loop) {
  if (length <= 0) return 0;
  return loop ? std::fmod(time, length) : std::min(time, length);
}

}  // namespace

ModelRenderer::ModelRenderer() : program_("model", kVertex, kFragment) {}

const Model* ModelRenderer::Find(const std::string& mesh) {
  if (mesh.empty() || mesh == "Box" || mesh == "Sphere" || mesh == "Capsule" || mesh == "Cylinder" || mesh == "Quad") return nullptr;
  return cache_.Get(ModelName(mesh));
}

void ModelRenderer::Advance(Track& track, const engine::MeshRenderer& r, const Model& model, const Matrix4& world) {
  const engine::Animator* animator = AnimatorOf(r);
  engine::World* w = engine::World::TryCurrent();
  float dt = w ? std::clamp(w->deltaTime(), 0.0f, 0.1f) : 0.0f;
  std::string clip = animator ? animator->currentClip() : "";
  if (clip.empty()) clip = "Idle";
  bool loop = true;
  if (const engine::AnimatorController* c = animator ? animator->controller() : nullptr)
    if (const engine::AnimationClip* ac = c->Find(clip)) loop = ac->loop;
  float pace = animator ? animator->speed : 1.0f;
  // How fast the body moves over the ground, smoothed over a few frames.
  Vector3 here = animator ? animator->transform()->position() : Vector3{world.at(0, 3), world.at(1, 3), world.at(2, 3)};
  if (track.frame >= 0 && dt > 0) {
    Vector3 d = here - track.lastPosition;
    float speed = std::sqrt(d.x * d.x + d.z * d.z) / dt;
    track.speed += (std::min(speed, 4 * kRunSpeed) - track.speed) * std::min(1.0f, dt * 10);
  }
  track.lastPosition = here;
  if (clip != track.clip) {
    track.from = track.clip;
    track.fromTime = track.time;
    track.clip = clip;
    track.time = 0;
    track.sinceChange = track.frame < 0 ? kBlendSeconds : 0;
  }
  // The run cycle keeps step with a moving body, within reason; one that stays in place (a
  // model on a stand, a character against a wall) runs at the clip's own pace.
  const bool running = clip == "Run" || clip == "SkillRun";
  float rate = running && track.speed > 0.05f * kRunSpeed ? std::clamp(track.speed / kRunSpeed, 0.4f, 2.5f) : 1.0f;
  const ModelClip* current = model.FindClip(clip);
  const ModelClip* from = track.from.empty() ? nullptr : model.FindClip(track.from);
  track.time = Wrap(track.time + dt * pace * rate, current ? current->length : 0, loop);
  track.fromTime = Wrap(track.fromTime + dt * pace, from ? from->length : 0, true);
  track.sinceChange += dt;

  model.Sample(current, track.time, scratchB_);
  float share = track.sinceChange / kBlendSeconds;
  if (from && share < 1) {
    model.Sample(from, track.fromTime, scratchA_);
    BlendPoses(scratchA_, scratchB_, share);
  }
  if (usedPoses_ == poses_.size()) poses_.emplace_back();
  model.JointMatrices(scratchB_, poses_[usedPoses_]);
  track.pose = static_cast<int>(usedPoses_++);
}

int ModelRenderer::Pose(const engine::MeshRenderer& r, const Model& model, const Matrix4& world) {
  engine::World* w = engine::World::TryCurrent();
  int frame = w ? w->frameCount() : 0;
  if (frame != frame_) {
    // A new frame: forget tracks of renderers no longer drawn, reuse the matrices' storage.
    std::erase_if(tracks_, [&](const auto& entry) { return entry.second.frame < frame_ - 30; });
    frame_ = frame;
    usedPoses_ = 0;
  }
  Track& track = tracks_[&r];
  if (track.frame != frame || track.pose < 0) {
    Advance(track, r, model, world);
    track.frame = frame;
  }
  return track.pose;
}

void ModelRenderer::Begin(const Matrix4& viewProjection, Vector3 light) const {
  if (!program_.valid()) return;
  program_.Use();
  program_.Set("uViewProjection", viewProjection);
  program_.Set("uLight", light);
}

void ModelRenderer::Draw(const Model& model, const std::string& mesh, int pose, const Matrix4& toWorld, engine::Color color,
                         float inflate, bool flat) const {
  if (!program_.valid()) return;
  program_.Use();
  program_.Set("uModel", toWorld);
  program_.Set("uColor", color);
  program_.Set("uInflate", inflate);
  program_.Set("uFlat", flat ? 1 : 0);
  const bool skinned = model.skinned() && pose >= 0 && pose < static_cast<int>(usedPoses_) && !poses_[pose].empty();
  program_.Set("uSkinned", skinned ? 1 : 0);
  if (skinned)
    glUniformMatrix4fv(program_.At("uJoints"), static_cast<GLsizei>(poses_[pose].size()), GL_FALSE, poses_[pose][0].m);
  size_t hash = mesh.find('#');
  for (const auto& m : model.meshes())
    if (hash == std::string::npos || mesh.compare(hash + 1, std::string::npos, m->name()) == 0) m->Draw();
}

}  // namespace tb::app::gl
