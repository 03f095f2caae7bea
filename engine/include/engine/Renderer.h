#pragma once
// What an object looks like: a primitive shape in a material from the material catalogue. The
// window front end draws every enabled renderer of an active object; headless runs only keep the
// fields, which the game reads and swaps (a ghost's translucent material, an invisible body).
#include <string>

#include "engine/GameObject.h"

namespace engine {

template <class T>
class TypeBuilder;

class MeshRenderer : public Component {
 public:
  /// "Box", "Sphere", "Capsule", "Cylinder" or "Quad" (a flat square facing +y).
  std::string mesh = "Box";
  /// A name of Resources/Materials.json ("DynamicLoad/Materials_2.0/m_cat_01"); empty: white.
  std::string material;
  /// Tint multiplied with the material's colour; its alpha below 1 draws translucent.
  Color color = Color::white();
  /// Size of the primitive in the object's local units, and its centre.
  Vector3 size = Vector3::one();
  Vector3 center{};
  /// Shader property the presentation effects drive ("_Glow", "_Cutoff"...): 0 = off.
  float glow = 0;
  /// A still copy of another renderer (an after-image): shows the pose that renderer's model
  /// had when the copy was first drawn, and holds it.
  Ref<MeshRenderer> stillPoseOf;

  static void Reflect(TypeBuilder<MeshRenderer>& t);
};

/// The renderer of a character's body; the same fields, a distinct type so game code can find
/// the body mesh the way its templates name it.
class SkinnedMeshRenderer : public MeshRenderer {
 public:
  static void Reflect(TypeBuilder<SkinnedMeshRenderer>& t);
};

}  // namespace engine
