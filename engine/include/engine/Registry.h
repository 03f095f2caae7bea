#pragma once
// The component registry: type names, serialised fields and named methods. Components declare
// themselves in their .cpp file:
//
//   void LoadingUI::Reflect(engine::TypeBuilder<LoadingUI>& t) {
//     t.Field("cover", &LoadingUI::_cover).Method("OnUpenUpOver", &LoadingUI::OnUpenUpOver);
//   }
//   TB_REGISTER_COMPONENT(LoadingUI)
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/GameObject.h"

namespace engine {

using Json = nlohmann::ordered_json;
class Template;

/// A template referenced by resource path ("DynamicLoad/Item/Xueqiu"); loaded on first use.
class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  /// The loaded template, or null when the path is empty or names no template.
  const Template* get() const;
  explicit operator bool() const { return get() != nullptr; }

 private:
  std::string path_;
};

/// What a field reader needs besides the value: the file for messages and deferred reference
/// resolution once the whole tree exists.
class LoadContext {
 public:
  using Resolver = std::function<GameObject*(const std::string& path)>;
  explicit LoadContext(std::string file) : file_(std::move(file)) {}
  const std::string& file() const { return file_; }
  /// Queues `bind` to run with the object found at `path` (or null) after the tree is built.
  void Defer(std::string path, std::function<void(GameObject*)> bind) {
    deferred_.push_back({std::move(path), std::move(bind)});
  }
  void ResolveAll(const Resolver& resolve);

 private:
  struct Pending {
    std::string path;
    std::function<void(GameObject*)> bind;
  };
  std::string file_;
  std::vector<Pending> deferred_;
};

/// Writes references relative to the root of the subtree being copied.
class SaveContext {
 public:
  explicit SaveContext(const Transform* root) : root_(root) {}
  /// "Body/Head" for an object inside the subtree, "" for the root itself; `inside` false otherwise.
  std::string PathOf(const GameObject* object, bool& inside) const;

 private:
  const Transform* root_;
};

/// Reading and writing one field type. Specialised for bool, int, float, double, std::string,
/// Vector2/3/4, Quaternion (Euler degrees), Color, Ref<GameObject>, Ref<component>, TemplateRef and
/// std::vector of these. Read returns an error text, empty on success.
template <class M, class Enable = void>
struct FieldCodec;

struct FieldInfo {
  std::string name;
  std::function<std::string(Component&, const Json&, LoadContext&)> read;
  std::function<void(const Component&, Json&, const SaveContext&)> write;
};

struct MethodInfo {
  std::function<void(Component&, const MethodArg&)> call;
};

struct TypeInfo {
  std::string name;
  const std::type_info* type = nullptr;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::map<std::string, MethodInfo, std::less<>> methods;
  const FieldInfo* FindField(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
};

class Registry {
 public:
  static Registry& Get();
  void Add(TypeInfo info);
  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(const std::type_info& type) const;

 private:
  std::map<std::string, TypeInfo, std::less<>> byName_;
  std::map<std::type_index, const TypeInfo*> byType_;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M>
  TypeBuilder& Field(const char* name, M T::*member) {
    info_.fields.push_back(FieldInfo{
        name,
        [member](Component& c, const Json& v, LoadContext& ctx) {
          return FieldCodec<M>::Read(v, static_cast<T&>(c).*member, ctx);
        },
        [member](const Component& c, Json& out, const SaveContext& ctx) {
          FieldCodec<M>::Write(static_cast<const T&>(c).*member, out, ctx);
        }});
    return *this;
  }

  TypeBuilder& Method(const char* name, void (T::*fn)()) {
    info_.methods[name] = {[fn](Component& c, const MethodArg&) { (static_cast<T&>(c).*fn)(); }};
    return *this;
  }
  TypeBuilder& Method(const char* name, void (T::*fn)(int)) {
    info_.methods[name] = {[fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(a.i); }};
    return *this;
  }
  TypeBuilder& Method(const char* name, void (T::*fn)(float)) {
    info_.methods[name] = {[fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(a.f); }};
    return *this;
  }
  TypeBuilder& Method(const char* name, void (T::*fn)(const std::string&)) {
    info_.methods[name] = {[fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(a.s); }};
    return *this;
  }
  TypeBuilder& Method(const char* name, void (T::*fn)(std::string)) {
    info_.methods[name] = {[fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(a.s); }};
    return *this;
  }

 private:
  TypeInfo& info_;
};

/// Registers T under `name`; T may have `static void Reflect(TypeBuilder<T>&)`.
template <class T>
bool RegisterComponent(const char* name) {
  TypeInfo info;
  info.name = name;
  info.type = &typeid(T);
  info.create = [] { return std::make_unique<T>(); };
  TypeBuilder<T> builder(info);
  if constexpr (requires { T::Reflect(builder); }) T::Reflect(builder);
  Registry::Get().Add(std::move(info));
  return true;
}

#define TB_REGISTER_COMPONENT(T) \
  [[maybe_unused]] static const bool tb_registered_component_##T = ::engine::RegisterComponent<T>(#T);

// ---- field codecs for the supported types ----

std::string ReadNumber(const Json& v, int& out);
std::string ReadNumber(const Json& v, float& out);
std::string ReadNumber(const Json& v, double& out);
std::string ReadFloats(const Json& v, float* out, int count);

template <> struct FieldCodec<bool> {
  static std::string Read(const Json& v, bool& out, LoadContext&) {
    if (!v.is_boolean()) return "expected true or false";
    out = v.get<bool>();
    return {};
  }
  static void Write(const bool& v, Json& out, const SaveContext&) { out = v; }
};
template <class N>
struct FieldCodec<N, std::enable_if_t<std::is_same_v<N, int> || std::is_same_v<N, float> || std::is_same_v<N, double>>> {
  static std::string Read(const Json& v, N& out, LoadContext&) { return ReadNumber(v, out); }
  static void Write(const N& v, Json& out, const SaveContext&) { out = v; }
};
template <> struct FieldCodec<std::string> {
  static std::string Read(const Json& v, std::string& out, LoadContext&) {
    if (!v.is_string()) return "expected a text";
    out = v.get<std::string>();
    return {};
  }
  static void Write(const std::string& v, Json& out, const SaveContext&) { out = v; }
};
template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_same_v<V, Vector2> || std::is_same_v<V, Vector3> ||
                                      std::is_same_v<V, Vector4> || std::is_same_v<V, Color>>> {
  static constexpr int kCount = sizeof(V) / sizeof(float);
  static std::string Read(const Json& v, V& out, LoadContext&) { return ReadFloats(v, reinterpret_cast<float*>(&out), kCount); }
  static void Write(const V& v, Json& out, const SaveContext&) {
    const float* f = reinterpret_cast<const float*>(&v);
    out = Json::array();
    for (int i = 0; i < kCount; ++i) out.push_back(f[i]);
  }
};
template <> struct FieldCodec<Quaternion> {
  static std::string Read(const Json& v, Quaternion& out, LoadContext& ctx) {
    Vector3 e;
    if (auto err = FieldCodec<Vector3>::Read(v, e, ctx); !err.empty()) return err;
    out = Quaternion::Euler(e);
    return {};
  }
  static void Write(const Quaternion& v, Json& out, const SaveContext& ctx) { FieldCodec<Vector3>::Write(v.eulerAngles(), out, ctx); }
};
template <> struct FieldCodec<TemplateRef> {
  static std::string Read(const Json& v, TemplateRef& out, LoadContext&) {
    if (v.is_null()) return out = TemplateRef{}, std::string{};
    if (!v.is_string()) return "expected a template path";
    out = TemplateRef(v.get<std::string>());
    return {};
  }
  static void Write(const TemplateRef& v, Json& out, const SaveContext&) { out = v.path(); }
};

/// References inside the copied subtree are written as paths; others keep the object by handle.
Json WriteObjectRef(const GameObject* object, const SaveContext& ctx);
/// Binds a path (deferred) or a kept handle to `bind`.
std::string ReadObjectRef(const Json& v, LoadContext& ctx, std::function<void(GameObject*)> bind);

template <class C>
struct FieldCodec<Ref<C>> {
  static std::string Read(const Json& v, Ref<C>& out, LoadContext& ctx) {
    out.reset();
    Ref<C>* slot = &out;
    return ReadObjectRef(v, ctx, [slot](GameObject* go) {
      if constexpr (std::is_same_v<C, GameObject>) *slot = go;
      else *slot = go ? go->GetComponent<C>() : nullptr;
    });
  }
  static void Write(const Ref<C>& v, Json& out, const SaveContext& ctx) {
    C* c = v.get();
    if constexpr (std::is_same_v<C, GameObject>) out = WriteObjectRef(c, ctx);
    else out = WriteObjectRef(c ? c->gameObject() : nullptr, ctx);
  }
};
template <class E>
struct FieldCodec<std::vector<E>> {
  static std::string Read(const Json& v, std::vector<E>& out, LoadContext& ctx) {
    if (!v.is_array()) return "expected a list";
    // Reserve first: deferred references point into the elements.
    out.clear();
    out.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i)
      if (auto err = FieldCodec<E>::Read(v[i], out[i], ctx); !err.empty()) return "[" + std::to_string(i) + "]: " + err;
    return {};
  }
  static void Write(const std::vector<E>& v, Json& out, const SaveContext& ctx) {
    out = Json::array();
    for (auto& e : v) {
      Json j;
      FieldCodec<E>::Write(e, j, ctx);
      out.push_back(std::move(j));
    }
  }
};

}  // namespace engine
