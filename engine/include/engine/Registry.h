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
#include <string>
#include <typeindex>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/GameObject.h"
#include "engine/JsonFwd.h"

namespace engine {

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

template <class M>
inline constexpr bool kPlainField =
    std::is_same_v<M, bool> || std::is_same_v<M, int> || std::is_same_v<M, float> || std::is_same_v<M, double> ||
    std::is_same_v<M, std::string> || std::is_same_v<M, Vector2> || std::is_same_v<M, Vector3> ||
    std::is_same_v<M, Vector4> || std::is_same_v<M, Color> || std::is_same_v<M, Quaternion> ||
    std::is_same_v<M, TemplateRef>;

/// Reading and writing one field type: bool, int, float, double, std::string, Vector2/3/4,
/// Quaternion (Euler degrees), Color and TemplateRef are read and written by the engine; Ref<GameObject>,
/// Ref<component> and std::vector of these below. Read returns an error text, empty on success.
/// Codecs reach JSON values only through engine functions, so components need no JSON library.
template <class M>
struct FieldCodec {
  static_assert(kPlainField<M>, "no field codec for this member type");
  static std::string Read(const Json& v, M& out, LoadContext& ctx);
  static void Write(const M& v, Json& out, const SaveContext& ctx);
};
extern template struct FieldCodec<bool>;
extern template struct FieldCodec<int>;
extern template struct FieldCodec<float>;
extern template struct FieldCodec<double>;
extern template struct FieldCodec<std::string>;
extern template struct FieldCodec<Vector2>;
extern template struct FieldCodec<Vector3>;
extern template struct FieldCodec<Vector4>;
extern template struct FieldCodec<Color>;
extern template struct FieldCodec<Quaternion>;
extern template struct FieldCodec<TemplateRef>;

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
  unsigned char perFrameCalls = kEveryCall;  ///< what `create` makes overrides (PerFrameCalls)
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
  std::unordered_map<std::type_index, const TypeInfo*> byType_;  // hashed: looked up per new component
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
  info.perFrameCalls = PerFrameCalls<T>();
  TypeBuilder<T> builder(info);
  if constexpr (requires { T::Reflect(builder); }) T::Reflect(builder);
  Registry::Get().Add(std::move(info));
  return true;
}

#define TB_REGISTER_COMPONENT(T) \
  [[maybe_unused]] static const bool tb_registered_component_##T = ::engine::RegisterComponent<T>(#T);

// ---- JSON access for the codecs (defined in the engine) ----

std::string ReadNumber(const Json& v, int& out);
std::string ReadNumber(const Json& v, float& out);
std::string ReadNumber(const Json& v, double& out);
std::string ReadFloats(const Json& v, float* out, int count);
/// Reads a list: `resize(count)` once, then `read(i, element)` for each element in order.
std::string ReadList(const Json& v, const std::function<void(size_t)>& resize,
                     const std::function<std::string(size_t, const Json&)>& read);
/// Writes a list of `count` elements, each by `write(i, element)`.
void WriteList(Json& out, size_t count, const std::function<void(size_t, Json&)>& write);

/// References inside the copied subtree are written as paths; others keep the object by handle.
void WriteObjectRef(const GameObject* object, Json& out, const SaveContext& ctx);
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
    if constexpr (std::is_same_v<C, GameObject>) WriteObjectRef(c, out, ctx);
    else WriteObjectRef(c ? c->gameObject() : nullptr, out, ctx);
  }
};
template <class E>
struct FieldCodec<std::vector<E>> {
  static std::string Read(const Json& v, std::vector<E>& out, LoadContext& ctx) {
    // Sized before reading: deferred references point into the elements.
    return ReadList(
        v, [&out](size_t n) { out.clear(), out.resize(n); },
        [&out, &ctx](size_t i, const Json& e) { return FieldCodec<E>::Read(e, out[i], ctx); });
  }
  static void Write(const std::vector<E>& v, Json& out, const SaveContext& ctx) {
    WriteList(out, v.size(), [&v, &ctx](size_t i, Json& e) { FieldCodec<E>::Write(v[i], e, ctx); });
  }
};

}  // namespace engine
