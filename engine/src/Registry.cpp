/*
 * Looks up component types by name or C++ type, and converts their field values to and from JSON.
 * Readers return an empty string on success and otherwise an error text, to which callers prepend
 * the place. References to objects inside a copied tree travel as paths and are bound by
 * ResolveAll once the tree exists; references to outside objects travel as handles and are bound
 * at once.
 */
#include "engine/Registry.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Template.h"

namespace engine {

TB_REGISTER_COMPONENT(Transform)

Registry& Registry::Get() {
  // Created on the first call, so code that registers types during static initialisation finds it
  // ready whatever the order of the source files.
  static Registry registry;
  return registry;
}

void Registry::Add(TypeInfo info) {
  // The first registration of a name stays in force; a later one is logged and dropped.
  if (byName_.count(info.name)) {
    Log::Error("Registry: component type registered twice: " + info.name);
    return;
  }
  // Copied beforehand because info, which holds the name, is moved from in the same call.
  std::string name = info.name;
  auto [it, ok] = byName_.emplace(name, std::move(info));
  // Points into the entry owned by byName_, so entries there must neither move nor be erased while
  // lookups are in use.
  byType_[std::type_index(*it->second.type)] = &it->second;
}

const TypeInfo* Registry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &it->second;
}

const TypeInfo* Registry::Find(const std::type_info& type) const {
  auto it = byType_.find(std::type_index(type));
  return it == byType_.end() ? nullptr : it->second;
}

const Template* TemplateRef::get() const { return path_.empty() ? nullptr : Resources::LoadTemplate(path_); }

void LoadContext::ResolveAll(const Resolver& resolve) {
  // A path the resolver cannot find arrives here as null, and bind is still called with it.
  for (auto& p : deferred_) p.bind(resolve(p.path));
  deferred_.clear();
}

// Climbs from the object to the root and leaves the root's own name out: for root Car, the object
// Car/Body/Wheel gives "Body/Wheel". The root itself gives an empty path with inside set to true,
// so callers must test inside, not the text.
std::string SaveContext::PathOf(const GameObject* object, bool& inside) const {
  inside = false;
  if (!object || !root_) return {};
  std::string path;
  for (const Transform* t = object->transform(); t; t = t->parent()) {
    if (t == root_) {
      inside = true;
      return path;
    }
    path = path.empty() ? t->gameObject()->name : t->gameObject()->name + "/" + path;
  }
  return {};
}

std::string ReadNumber(const Json& v, int& out) {
  if (!v.is_number_integer()) return v.is_number() ? "expected an integer, got a real" : "expected an integer";
  out = v.get<int>();
  return {};
}

std::string ReadNumber(const Json& v, float& out) {
  if (!v.is_number()) return "expected a number";
  out = v.get<float>();
  return {};
}

std::string ReadNumber(const Json& v, double& out) {
  if (!v.is_number()) return "expected a number";
  out = v.get<double>();
  return {};
}

std::string ReadFloats(const Json& v, float* out, int count) {
  if (!v.is_array() || static_cast<int>(v.size()) != count)
    return "expected a list of " + std::to_string(count) + " numbers";
  for (int i = 0; i < count; ++i) {
    if (!v[i].is_number()) return "expected a list of " + std::to_string(count) + " numbers";
    // Elements are stored as they are checked, so a bad later element leaves out partly
    // overwritten.
    out[i] = v[i].get<float>();
  }
  return {};
}

std::string ReadList(const Json& v, const std::function<void(size_t)>& resize,
                     const std::function<std::string(size_t, const Json&)>& read) {
  if (!v.is_array()) return "expected a list";
  resize(v.size());
  for (size_t i = 0; i < v.size(); ++i)
    if (auto err = read(i, v[i]); !err.empty()) return "[" + std::to_string(i) + "]: " + err;
  return {};
}

void WriteList(Json& out, size_t count, const std::function<void(size_t, Json&)>& write) {
  out = Json::array();
  for (size_t i = 0; i < count; ++i) {
    Json e;
    write(i, e);
    out.push_back(std::move(e));
  }
}

template <class M>
std::string FieldCodec<M>::Read(const Json& v, M& out, LoadContext& ctx) {
  // bool has to be tested before is_arithmetic_v, which is true for it as well; ReadNumber has no
  // overload for bool.
  if constexpr (std::is_same_v<M, bool>) {
    if (!v.is_boolean()) return "expected true or false";
    out = v.get<bool>();
  } else if constexpr (std::is_arithmetic_v<M>) {
    return ReadNumber(v, out);
  } else if constexpr (std::is_same_v<M, std::string>) {
    if (!v.is_string()) return "expected a text";
    out = v.get<std::string>();
  } else if constexpr (std::is_same_v<M, Quaternion>) {
    // Rotations are stored as three Euler angles in degrees, matching Write. Reading into a local
    // leaves out unchanged on error.
    Vector3 e;
    if (auto err = FieldCodec<Vector3>::Read(v, e, ctx); !err.empty()) return err;
    out = Quaternion::Euler(e);
  } else if constexpr (std::is_same_v<M, TemplateRef>) {
    if (v.is_null()) return out = TemplateRef{}, std::string{};
    if (!v.is_string()) return "expected a template path";
    out = TemplateRef(v.get<std::string>());
  } else {
    // Treats M as a plain run of floats, so Vector3 needs a list of 3 numbers. A type with other
    // members must get its own branch here and in Write.
    return ReadFloats(v, reinterpret_cast<float*>(&out), sizeof(M) / sizeof(float));
  }
  return {};
}

template <class M>
void FieldCodec<M>::Write(const M& v, Json& out, const SaveContext& ctx) {
  if constexpr (std::is_arithmetic_v<M> || std::is_same_v<M, std::string>) {
    out = v;
  } else if constexpr (std::is_same_v<M, Quaternion>) {
    FieldCodec<Vector3>::Write(v.eulerAngles(), out, ctx);
  } else if constexpr (std::is_same_v<M, TemplateRef>) {
    out = v.path();
  } else {
    const float* f = reinterpret_cast<const float*>(&v);
    out = Json::array();
    for (size_t i = 0; i < sizeof(M) / sizeof(float); ++i) out.push_back(f[i]);
  }
}

// The template bodies live in this source file, so other files can link only against the types
// instantiated here. A new field type needs its own line.
template struct FieldCodec<bool>;
template struct FieldCodec<int>;
template struct FieldCodec<float>;
template struct FieldCodec<double>;
template struct FieldCodec<std::string>;
template struct FieldCodec<Vector2>;
template struct FieldCodec<Vector3>;
template struct FieldCodec<Vector4>;
template struct FieldCodec<Color>;
template struct FieldCodec<Quaternion>;
template struct FieldCodec<TemplateRef>;

void WriteObjectRef(const GameObject* object, Json& out, const SaveContext& ctx) {
  if (!object) return void(out = nullptr);
  bool inside = false;
  std::string path = ctx.PathOf(object, inside);
  // Outside the copy: keep pointing at the same live object.
  if (inside) out = path;
  else out = Json{{"$handle", object->handle().index}, {"$generation", object->handle().generation}};
}

std::string ReadObjectRef(const Json& v, LoadContext& ctx, std::function<void(GameObject*)> bind) {
  // Null returns without calling bind, so the field keeps the value it had.
  if (v.is_null()) return {};
  if (v.is_string()) {
    ctx.Defer(v.get<std::string>(), std::move(bind));
    return {};
  }
  if (v.is_object() && v.contains("$handle") && v.contains("$generation")) {
    Handle h{v["$handle"].get<uint32_t>(), v["$generation"].get<uint32_t>()};
    // If the object has since been destroyed, Resolve returns null and the reference is bound to
    // null.
    bind(dynamic_cast<GameObject*>(Object::Resolve(h)));
    return {};
  }
  return "expected an object path";
}

}  // namespace engine
