/*
 * Turns the object tree into a list of draw items and draws them with the primitive shapes or the
 * glTF models. Collect walks a subtree and sorts what it finds into opaque and translucent items;
 * it may run for several roots before one Draw. Draw orders both lists by distance from the eye,
 * renders them and empties them for the next camera. Items point to the renderers' mesh names and
 * to joint matrices kept by the pose cache, so they must be drawn in the frame that collected
 * them. A sky colour found on the way is kept apart from the items until ForgetSky.
 */
#include "gl/Scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Physics.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/UI.h"

namespace tb::app::gl {
namespace {

using engine::Color;
using engine::Matrix4;
using engine::Quaternion;
using engine::Vector3;

// The size is applied here and not in uModel, because a capsule cannot simply be stretched. With
// size (1, 2, 1) the width is 1, and a vertex whose aCap is 1 moves up by (2 - 1) * 0.5 = 0.5,
// which leaves the caps round.
const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aCap;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat4 uNormal;
uniform vec3 uSize;
uniform int uCapsule;
out vec3 vNormal;
out vec3 vWorld;
void main() {
  vec3 p = aPos * uSize;
  if (uCapsule == 1) {
    // Round caps of the narrower width, moved apart to make up the height.
    float width = min(uSize.x, uSize.z);
    p = vec3(aPos.x * uSize.x, aPos.y * width + aCap * max(uSize.y - width, 0.0) * 0.5, aPos.z * uSize.z);
  }
  vNormal = mat3(uNormal) * aNormal;
  vec4 world = uModel * vec4(p, 1.0);
  vWorld = world.xyz;
  gl_Position = uViewProjection * world;
}
)";

// Two bands of light over a high ambient part: faces towards the light show the material's
// own colour, the others a darker shade of it; a glowing draw's rim takes the glow colour.
const char* const kFragment = R"(
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLight;
uniform vec3 uEye;
uniform float uGlow;
out vec4 oColor;
void main() {
  vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
  oColor = vec4(uColor.rgb * LightBands(n, uLight), uColor.a);
#ifdef GLOWING
  oColor = Glow(oColor, n, vWorld, uEye, uGlow);
#endif
}
)";

/// A colour per layer for objects drawn from their colliders.
Color LayerColor(int layer) {
  static const Color kPalette[] = {{0.75f, 0.75f, 0.75f, 1}, {0.9f, 0.55f, 0.2f, 1}, {0.3f, 0.7f, 0.95f, 1},
                                   {0.95f, 0.3f, 0.35f, 1},  {0.45f, 0.85f, 0.4f, 1}, {0.85f, 0.8f, 0.3f, 1},
                                   {0.65f, 0.45f, 0.9f, 1},  {0.4f, 0.55f, 0.45f, 1}};
  // The unsigned cast keeps the index in range for a negative layer too. With eight colours, layer
  // 9 shares the colour of layer 1.
  return kPalette[static_cast<unsigned>(layer) % std::size(kPalette)];
}

// Disabled renderers do not count, so an object that has no others is treated as having no looks
// of its own.
bool HasRenderer(const engine::GameObject& go) {
  for (auto* r : go.GetComponents<engine::MeshRenderer>())
    if (r->enabled()) return true;
  return false;
}

// Looks only at the renderers' enabled flags, not at whether the children are active.
bool SubtreeHasRenderer(engine::GameObject& go) {
  if (HasRenderer(go)) return true;
  engine::Transform* t = go.transform();
  for (int i = 0; i < t->childCount(); ++i)
    if (SubtreeHasRenderer(*t->GetChild(i)->gameObject())) return true;
  return false;
}

Matrix4 Translate(Vector3 v) { return Matrix4::TRS(v, Quaternion::identity(), Vector3::one()); }

Matrix4 Transposed(const Matrix4& m) {
  Matrix4 t;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.at(r, c) = m.at(c, r);
  return t;
}

// Matrices act on column vectors, so the translation is the last column.
Vector3 Position(const Matrix4& m) { return {m.at(0, 3), m.at(1, 3), m.at(2, 3)}; }

}  // namespace

SceneRenderer::SceneRenderer()
    : plain_("scene", kVertex, LitFragment(kFragment, false).c_str()), glowing_("glowing scene", kVertex, LitFragment(kFragment, true).c_str()) {
  std::vector<unsigned> idx;
  // The builder fills `idx` while make's argument is evaluated, so the indices are ready when the
  // body runs. Clearing them afterwards keeps one shape's indices out of the next.
  auto make = [&](std::vector<Vertex> v) {
    auto mesh = std::make_unique<Mesh>(v, idx);
    idx.clear();
    return mesh;
  };
  box_ = make(BoxVertices(idx));
  sphere_ = make(SphereVertices(idx, false));
  capsule_ = make(SphereVertices(idx, true));
  cylinder_ = make(CylinderVertices(idx));
  quad_ = make(QuadVertices(idx));
}

// The view matrix is the inverse of the camera's placement, taken with unit scale so that the
// camera's own scale does not resize the picture. The orthographic size is half the height seen:
// size 5 in a 1600 x 800 view gives hy = 5 and hx = 10.
Matrix4 SceneRenderer::ViewProjection(const engine::Camera& cam, float width, float height) {
  engine::Transform* t = cam.transform();
  Matrix4 view = Matrix4::TRS(t->position(), t->rotation(), Vector3::one()).Inverse();
  float aspect = height > 0 ? width / height : 1.0f;
  Matrix4 proj;
  if (cam.orthographic) {
    float hy = cam.orthographicSize, hx = hy * aspect, n = cam.nearClipPlane, f = cam.farClipPlane;
    proj.at(0, 0) = 1 / hx;
    proj.at(1, 1) = 1 / hy;
    // Maps depth n to -1 and f to 1. With n = 1 and f = 11, z = 1 gives 0.2 - 1.2 = -1 and z = 11
    // gives 2.2 - 1.2 = 1.
    proj.at(2, 2) = 2 / (f - n);
    proj.at(2, 3) = -(f + n) / (f - n);
  } else {
    proj = Matrix4::Perspective(cam.fieldOfView, aspect, cam.nearClipPlane, cam.farClipPlane);
  }
  return proj * view;
}

Vector3 SceneRenderer::Viewpoint(const engine::Camera& cam) {
  engine::Transform* t = cam.transform();
  // An orthographic camera looks along parallel lines, so its eye is put far behind it. Distances
  // from there rank items nearly by their depth along the view, however far to the side they are.
  return cam.orthographic ? t->position() - t->forward() * 1000.0f : t->position();
}

void SceneRenderer::Collect(engine::GameObject& root, const Matrix4* toWorld, int cullingMask, bool skipCanvases) {
  engine::Transform* parent = root.transform()->parent();
  Matrix4 base = toWorld ? *toWorld : parent ? parent->localToWorldMatrix() : Matrix4{};
  bool looksAbove = false;
  // The walk may start in the middle of the tree, so the ancestors are checked here; Walk itself
  // only sees what lies below `root`.
  for (engine::Transform* p = parent; p && !looksAbove; p = p->parent()) looksAbove = HasRenderer(*p->gameObject());
  Walk(root, base, cullingMask, skipCanvases, looksAbove);
}

// An inactive object or a skipped canvas ends the walk for its whole subtree. The culling mask
// does not: it decides about this object alone, and children on other layers are still visited.
void SceneRenderer::Walk(engine::GameObject& go, const Matrix4& parent, int cullingMask, bool skipCanvases, bool looksAbove) {
  if (!go.activeInHierarchy()) return;
  if (skipCanvases && go.GetComponent<engine::Canvas>()) return;
  engine::Transform* t = go.transform();
  Matrix4 world = parent * Matrix4::TRS(t->localPosition(), t->localRotation(), t->localScale());
  bool looks = HasRenderer(go);
  if (cullingMask & (1 << go.layer)) {
    for (auto* r : go.GetComponents<engine::MeshRenderer>())
      if (r->enabled()) AddRenderer(*r, world);
    // Colliders stand in for looks only where no enabled renderer exists on the object, above it
    // or below it. The subtree search comes last because it costs the most.
    if (!looks && !looksAbove && !SubtreeHasRenderer(go)) AddColliders(go, world);
  }
  for (int i = 0; i < t->childCount(); ++i)
    Walk(*t->GetChild(i)->gameObject(), world, cullingMask, skipCanvases, looksAbove || looks);
}

void SceneRenderer::AddRenderer(const engine::MeshRenderer& r, const Matrix4& world) {
  Color color = r.color;
  bool alphaShader = false;
  if (const engine::Material* m = r.material.empty() ? nullptr : engine::Resources::LoadMaterial(r.material)) {
    color = {color.r * m->color.r, color.g * m->color.g, color.b * m->color.b, color.a * m->color.a};
    // Such a material goes to the blended items even when its alpha is 1.
    alphaShader = m->shader.ends_with("Alpha");
    // A sky material is the background behind everything, not a shape.
    if (m->shader == "Sky") {
      // A later sky material replaces an earlier one. Draw leaves the value alone, so the caller
      // has to read it and then forget it.
      sky_ = color;
      return;
    }
  }
  // Tested on the product of both alphas: 0.05 * 0.05 = 0.0025 is dropped. The sky has returned
  // before this, whatever its alpha.
  if (color.a <= 0.004f) return;
  // The box is also the fallback: a mesh name that is no primitive and whose model cannot be
  // loaded shows as a box of the renderer's size.
  const Mesh* mesh = r.mesh == "Sphere"     ? sphere_.get()
                     : r.mesh == "Capsule"  ? capsule_.get()
                     : r.mesh == "Cylinder" ? cylinder_.get()
                     : r.mesh == "Quad"     ? quad_.get()
                                            : box_.get();
  Item item{mesh, world * Translate(r.center), color, r.glow, mesh == capsule_.get(), r.size, 0};
  if (const Model* figure = figures_.Find(r.mesh)) {
    // A model is placed by the renderer's centre and scaled by its size.
    item.model = item.model * Matrix4::TRS({}, Quaternion::identity(), r.size);
    item.figure = figure;
    item.figureMesh = &r.mesh;
    // A pointer is enough, as the pose cache's entries keep their address when others are added.
    // The item's mesh stays the box here, which only matters in that Draw does not take a figure
    // for a quad.
    item.joints = &figures_.Pose(r, *figure);
  }
  (color.a < 0.999f || alphaShader ? translucent_ : opaque_).push_back(item);
}

void SceneRenderer::AddColliders(engine::GameObject& go, const Matrix4& world) {
  Color color = LayerColor(go.layer);
  for (auto* col : go.GetComponents<engine::Collider>()) {
    // Trigger volumes are no bodies: nobody sees them.
    if (!col->isActiveAndEnabled() || col->isTrigger) continue;
    // A collider that is none of the three kinds below keeps this unit box.
    Item item{box_.get(), world * Translate(col->center), color, 0, false, Vector3::one(), 0};
    if (auto* b = dynamic_cast<const engine::BoxCollider*>(col)) {
      item.size = b->size;
    } else if (auto* s = dynamic_cast<const engine::SphereCollider*>(col)) {
      item.mesh = sphere_.get();
      // The shapes are scaled by their full extent, so a radius of 0.5 gives size 1.
      item.size = Vector3::one() * (2 * s->radius);
    } else if (auto* c = dynamic_cast<const engine::CapsuleCollider*>(col)) {
      item.mesh = capsule_.get();
      item.capsule = true;
      // The height includes the caps and cannot be less than the diameter: radius 0.5 with height
      // 0.6 becomes height 1, a plain sphere.
      item.size = {2 * c->radius, std::max(c->height.get(), 2 * c->radius), 2 * c->radius};
      // The primitive stands along y; turn it onto the capsule's axis.
      if (c->direction != 1) {
        // Turning about z lays the y axis along x, and turning about x lays it along z. The sense
        // of the turn does not matter, because a capsule is the same at both ends.
        Quaternion turn = c->direction == 0 ? Quaternion::AngleAxis(90, Vector3::forward()) : Quaternion::AngleAxis(90, Vector3::right());
        item.model = item.model * Matrix4::TRS({}, turn, Vector3::one());
      }
    }
    opaque_.push_back(item);
  }
}

// A figure brings its own programs and already has its size in the matrix, so it skips the
// uniforms below.
void SceneRenderer::DrawItem(const Item& item) {
  if (item.figure) {
    figures_.Draw(*item.figure, *item.figureMesh, *item.joints, item.model, item.color, item.glow);
    return;
  }
  const Program& program = item.glow > 0 ? glowing_ : plain_;
  Matrix4 sized = item.model * Matrix4::TRS({}, Quaternion::identity(), item.size);
  program.Use();
  program.Set("uModel", item.model);
  // Normals need the inverse transpose of the full scaling, or uneven sizes would tilt them. The
  // size is included here because the shader applies it to positions only.
  program.Set("uNormal", Transposed(sized.Inverse()));
  program.Set("uSize", item.size);
  program.Set("uCapsule", item.capsule ? 1 : 0);
  program.Set("uColor", item.color);
  program.Set("uGlow", item.glow);
  item.mesh->Draw();
}

void SceneRenderer::Draw(const Matrix4& viewProjection, Vector3 eye) {
  if (plain_.valid() && glowing_.valid()) {
    const Vector3 light = Vector3{0.35f, 0.85f, -0.4f}.normalized();
    figures_.Begin(viewProjection, light, eye);
    for (const Program* p : {&plain_, &glowing_}) {
      // Uniforms belong to the program in use, and figures_.Begin has just bound others.
      p->Use();
      p->Set("uViewProjection", viewProjection);
      p->Set("uLight", light);
      p->Set("uEye", eye);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The meshes wind anticlockwise about their outward normals by the usual cross product; in the
    // engine's left-handed space that is clockwise on the screen.
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Near to far: what is hidden fails the depth test before it is shaded.
    for (auto* items : {&opaque_, &translucent_})
      for (Item& item : *items) item.distance = Vector3::Distance(Position(item.model), eye);
    std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) { return a.distance < b.distance; });
    for (const Item& item : opaque_) {
      // Closed shapes show their outside only (a camera inside one sees through it); quads both sides.
      if (item.mesh == quad_.get()) glDisable(GL_CULL_FACE);
      DrawItem(item);
      // Set again after each item, so that a quad's exception does not reach the next shape.
      glEnable(GL_CULL_FACE);
    }

    // Far to near, since blending lays each item over what is already there. The distance is to
    // the item's origin, so large items that overlap are ordered by that point alone.
    std::sort(translucent_.begin(), translucent_.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque background stays opaque: 0.5 over 1 gives 0.5 +
    // 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const Item& item : translucent_) {
      // A see-through model writes its depth: it draws its triangles nearest first, so that
      // each of its pixels shows its nearest surface, laid once.
      glDepthMask(item.figure ? GL_TRUE : GL_FALSE);
      if (item.mesh == quad_.get()) glDisable(GL_CULL_FACE);
      DrawItem(item);
      glEnable(GL_CULL_FACE);
    }
    // glClear obeys the depth mask, so the next camera's depth clear would do nothing if this
    // stayed off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
  }
  // Emptied even when the programs are not valid, otherwise the lists would grow with each
  // Collect.
  opaque_.clear();
  translucent_.clear();
}

}  // namespace tb::app::gl
