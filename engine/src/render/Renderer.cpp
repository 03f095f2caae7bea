/*
 * Describes the fields of the two renderer components by name and registers both types. The list
 * is one template instantiated for each class, so a field added or renamed there changes both
 * components.
 */
#include "engine/Renderer.h"

#include "engine/Registry.h"

namespace engine {
namespace {
template <class T>
void ReflectRenderer(TypeBuilder<T>& t) {
  t.template Field<std::string>("mesh", &T::mesh)
      .template Field<std::string>("material", &T::material)
      .template Field<Color>("color", &T::color)
      .template Field<Vector3>("size", &T::size)
      .template Field<Vector3>("center", &T::center)
      .template Field<float>("glow", &T::glow);
}
}  // namespace

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) { ReflectRenderer(t); }
void SkinnedMeshRenderer::Reflect(TypeBuilder<SkinnedMeshRenderer>& t) { ReflectRenderer(t); }
TB_REGISTER_COMPONENT(MeshRenderer)
TB_REGISTER_COMPONENT(SkinnedMeshRenderer)

}  // namespace engine
