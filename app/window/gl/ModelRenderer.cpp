/*
 * Draws glTF models with two programs built from the same sources, one of them with the glow step
 * in its fragment shader. Begin sets the frame's uniforms on both and keeps the eye. Draw then
 * picks a program by `glow`, sends the placement, colour and joints, and goes through the model's
 * meshes. The eye kept by Begin orders the triangles of see-through meshes, so Begin has to run
 * before Draw whenever the camera changes.
 */
#include "gl/ModelRenderer.h"

namespace tb::app::gl {
namespace {

using engine::Matrix4;
using engine::Vector3;

// The empty joint list tells NearFirst to sort the mesh unposed, which matches what the shader
// does with uSkinned at 0.
const std::vector<Matrix4> kRigid;

// Only the first joint's weight is stored and the second takes the rest: 0.7 leaves 0.3. The array
// size in uJoints has to stay equal to kMaxJoints.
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

// The scene's two bands of light; the material's colour multiplies the tinted share; a glowing
// draw's rim takes the glow colour.
const char* const kFragment = R"(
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
  oColor = vec4(rgb * shade, uColor.a);
#ifdef GLOWING
  oColor = Glow(oColor, n, vWorld, uEye, uGlow);
#endif
}
)";

}  // namespace

ModelRenderer::ModelRenderer()
    : plain_("model", kVertex, LitFragment(kFragment, false).c_str()), glowing_("glowing model", kVertex, LitFragment(kFragment, true).c_str()) {}

const Model* ModelRenderer::Find(const std::string& mesh) {
  if (mesh.empty() || mesh == "Box" || mesh == "Sphere" || mesh == "Capsule" || mesh == "Cylinder" || mesh == "Quad") return nullptr;
  // Without a '#', find gives npos and the whole string is the path. "a/b#Hat" and "a/b#Body" both
  // look up "a/b", so they share one loaded model.
  return cache_.Get(mesh.substr(0, mesh.find('#')));
}

void ModelRenderer::Begin(const Matrix4& viewProjection, Vector3 light, Vector3 eye) {
  eye_ = eye;
  for (const Program* p : {&plain_, &glowing_}) {
    if (!p->valid()) continue;
    p->Use();
    p->Set("uViewProjection", viewProjection);
    p->Set("uLight", light);
    p->Set("uEye", eye);
  }
}

void ModelRenderer::Draw(const Model& model, const std::string& mesh, const std::vector<Matrix4>& joints, const Matrix4& toWorld,
                         engine::Color color, float glow) const {
  const Program& program = glow > 0 ? glowing_ : plain_;
  if (!program.valid()) return;
  program.Use();
  program.Set("uModel", toWorld);
  program.Set("uColor", color);
  program.Set("uGlow", glow);
  const bool skinned = model.skinned() && !joints.empty();
  program.Set("uSkinned", skinned ? 1 : 0);
  // joints[0] needs a list that is not empty, which `skinned` has already checked.
  if (skinned) glUniformMatrix4fv(program.At("uJoints"), static_cast<GLsizei>(joints.size()), GL_FALSE, joints[0].m);
  size_t hash = mesh.find('#');
  for (const auto& m : model.meshes()) {
    // The part after '#' must equal the mesh's name in full; a name that matches no mesh draws
    // nothing.
    if (hash != std::string::npos && mesh.compare(hash + 1, std::string::npos, m->name()) != 0) continue;
    if (color.a < 1) m->DrawNearFirst(skinned ? joints : kRigid, toWorld, eye_);
    else m->Draw();
  }
}

}  // namespace tb::app::gl
