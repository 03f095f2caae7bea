#include "engine/Registry.h"

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Template.h"

namespace engine {

TB_REGISTER_COMPONENT(Transform)

Registry& Registry::Get() {
  static Registry registry;
  return registry;
}

void Registry::Add(TypeInfo info) {
  if (byName_.count(info.name)) {
    Log::Error("Registry: component type registered twice: " + info.name);
    return;
  }
  std::string name = info.name;
  auto [it, ok] = byName_.emplace(name, std::move(info));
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
  for (auto& p : deferred_) p.bind(resolve(p.path));
  deferred_.clear();
}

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
    out[i] = v[i].get<float>();
  }
  return {};
}

Json WriteObjectRef(const GameObject* object, const SaveContext& ctx) {
  if (!object) return nullptr;
  bool inside = false;
  std::string path = ctx.PathOf(object, inside);
  if (inside) return path;
  // Outside the copy: keep pointing at the same live object.
  return Json{{"$handle", object->handle().index}, {"$generation", object->handle().generation}};
}

std::string ReadObjectRef(const Json& v, LoadContext& ctx, std::function<void(GameObject*)> bind) {
  if (v.is_null()) return {};
  if (v.is_string()) {
    ctx.Defer(v.get<std::string>(), std::move(bind));
    return {};
  }
  if (v.is_object() && v.contains("$handle") && v.contains("$generation")) {
    Handle h{v["$handle"].get<uint32_t>(), v["$generation"].get<uint32_t>()};
    bind(dynamic_cast<GameObject*>(Object::Resolve(h)));
    return {};
  }
  return "expected an object path";
}

}  // namespace engine
