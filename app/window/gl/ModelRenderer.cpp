#include "gl/ModelRenderer.h"

namespace tb::app::gl {
namespace {

using engine::Matrix4;
using engine::Vector3;

const std::vector<Matrix4> kRigid;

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
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
out float vTint;
void main() {
  mat4 skin = mat4(1.0);
  if (uSkinned == 1)
    skin = uJoints[int(aJoints.x)] * aWeight + uJoints[int(aJoints.y)] * (1.0 - aWeight);
  mat4 m = uModel * skin;
  vNormal = normalize(transpose(inverse(mat3(m))) * aNormal);
  vec4 world = m * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vColor = aColor;
  vTint = aTint;
  gl_Position = uViewProjection * world;
}
)";

// The scene's two bands of light; the material's colour multiplies the tinted share.
const char* const kFragment = "#version 330 core\n" TB_GLSL_LIGHT_BANDS TB_GLSL_GLOW R"(
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
in float vTint;
uniform vec4 uColor;
uniform vec3 uLight;
uniform vec3 uEye;
uniform float uGlow;
out vec4 oColor;
void main() {
  vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
  float shade = LightBands(n, uLight);
  vec3 rgb = vColor.rgb * mix(vec3(1.0), uColor.rgb, vTint);
  oColor = Glow(vec4(rgb * shade, uColor.a), n, normalize(uEye - vWorld), uGlow);
}
)";

}  // namespace

ModelRenderer::ModelRenderer() : program_("model", kVertex, kFragment) {}

const Model* ModelRenderer::Find(const std::string& mesh) {
  if (mesh.empty() || mesh == "Box" || mesh == "Sphere" || mesh == "Capsule" || mesh == "Cylinder" || mesh == "Quad") return nullptr;
  return cache_.Get(mesh.substr(0, mesh.find('#')));
}

void ModelRenderer::Begin(const Matrix4& viewProjection, Vector3 light, Vector3 eye) {
  eye_ = eye;
  if (!program_.valid()) return;
  program_.Use();
  program_.Set("uViewProjection", viewProjection);
  program_.Set("uLight", light);
  program_.Set("uEye", eye);
}

void ModelRenderer::Draw(const Model& model, const std::string& mesh, const std::vector<Matrix4>& joints, const Matrix4& toWorld,
                         engine::Color color, float glow) const {
  if (!program_.valid()) return;
  program_.Use();
  program_.Set("uModel", toWorld);
  program_.Set("uColor", color);
  program_.Set("uGlow", glow);
  const bool skinned = model.skinned() && !joints.empty();
  program_.Set("uSkinned", skinned ? 1 : 0);
  if (skinned) glUniformMatrix4fv(program_.At("uJoints"), static_cast<GLsizei>(joints.size()), GL_FALSE, joints[0].m);
  size_t hash = mesh.find('#');
  for (const auto& m : model.meshes()) {
    if (hash != std::string::npos && mesh.compare(hash + 1, std::string::npos, m->name()) != 0) continue;
    if (color.a < 1) m->DrawNearFirst(skinned ? joints : kRigid, toWorld, eye_);
    else m->Draw();
  }
}

}  // namespace tb::app::gl
