#pragma once
// Scene objects, their transforms and the component base class.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Routine;
struct TypeInfo;
namespace detail {
struct ColliderSlot;
}

/// Argument of a named method called by SendMessage, an animation event or a UI binding.
struct MethodArg {
  enum class Kind { None, Int, Float, Text } kind = Kind::None;
  int i = 0;
  float f = 0;
  std::string s;
  static MethodArg Int(int v) { return {Kind::Int, v, static_cast<float>(v), {}}; }
  static MethodArg Float(float v) { return {Kind::Float, static_cast<int>(v), v, {}}; }
  static MethodArg Text(std::string v) { return {Kind::Text, 0, 0, std::move(v)}; }
};

/// Base of every component. Owned by its GameObject; keep Ref<T>, never the pointer.
/// Call order: Awake (when the object is first active), OnEnable, Start (once, before the first
/// FixedUpdate or Update), then per frame FixedUpdate* / Update / LateUpdate while enabled and
/// active, OnDisable, OnDestroy (only if Awake ran).
class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return owner_; }
  Transform* transform() const;
  /// The registered type name ("Transform", "BoxCollider", "ConnectionCenter").
  const std::string& typeName() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  /// Enabled and its object active in the hierarchy, i.e. receiving per-frame calls.
  bool isActiveAndEnabled() const { return live_; }

  template <class T> T* GetComponent() const;

  /// Runs `routine` once per frame after Update until it finishes, the component is
  /// destroyed or its object is deactivated.
  void StartCoroutine(Routine routine);
  void StopAllCoroutines();

  /// Calls the named method of this component; false when the type has no such method.
  bool Invoke(std::string_view method, const MethodArg& arg = {});

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}

 private:
  friend class GameObject;
  friend class World;
  GameObject* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;       // OnEnable has run and OnDisable has not since
  bool started_ = false;
  bool startQueued_ = false;
  size_t behaviourSlot_ = 0;  // index in the world's behaviour list (O(1) removal)
  size_t startSlot_ = 0;      // index in the world's start queue while startQueued_
};

/// The per-frame calls a component type overrides (bits of PerFrameCall); the world visits a
/// component only in the passes it has code for.
enum PerFrameCall : unsigned char { kUpdateCall = 1, kFixedUpdateCall = 2, kLateUpdateCall = 4, kEveryCall = 7 };
template <class T>
constexpr unsigned char PerFrameCalls() {
  using Inherited = void (Component::*)();
  return (std::is_same_v<decltype(&T::Update), Inherited> ? 0 : kUpdateCall) |
         (std::is_same_v<decltype(&T::FixedUpdate), Inherited> ? 0 : kFixedUpdateCall) |
         (std::is_same_v<decltype(&T::LateUpdate), Inherited> ? 0 : kLateUpdateCall);
}

/// Position, rotation and scale relative to the parent, and the hierarchy.
class Transform : public Component {
 public:
  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalPosition(Vector3 p);
  void SetLocalRotation(Quaternion q);
  void SetLocalScale(Vector3 s);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  void SetPosition(Vector3 p);
  Quaternion rotation() const;
  void SetRotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const;
  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  Matrix4 localToWorldMatrix() const;
  Vector3 TransformPoint(Vector3 p) const;
  Vector3 InverseTransformPoint(Vector3 p) const;
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  void Translate(Vector3 delta) { SetPosition(position() + delta); }
  void Rotate(Vector3 eulerDegrees) { SetLocalRotation(localRotation_ * Quaternion::Euler(eulerDegrees)); }
  void LookAt(Vector3 worldTarget, Vector3 up = Vector3::up());

  Transform* parent() const { return parent_; }
  /// Reparents; with worldPositionStays the world pose is kept, otherwise the local one.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  /// Child by relative path ("Di/Text"), inactive objects included; null when missing.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  Transform* root();
  bool IsChildOf(const Transform* other) const;

  /// Grows whenever this transform or one of its parents is changed by code.
  uint64_t changeStamp() const;

  ~Transform() override;

 private:
  friend class GameObject;
  friend class World;
  friend class PhysicsWorld;
  /// Transforms changed by code since the physics last looked (entries of destroyed ones are null).
  static std::vector<Transform*>& Changed();
  /// Grows whenever any transform gets another parent.
  static uint64_t& ParentChanges();
  bool changeQueued_ = false;
  size_t changeSlot_ = 0;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_ = Vector3::one();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  uint64_t stamp_ = 0;
  // Kept by the physics world, so a moved transform finds the colliders below it without
  // looking at every object and component of its subtree.
  std::vector<detail::ColliderSlot*> colliders_;  // registered colliders on this object
  size_t collidersBelow_ = 0;                     // registered colliders on this object and below
  void AddCollidersBelow(std::ptrdiff_t n);        // on this transform and every parent
  void Touch();
};

/// A named object in a scene with a transform, components and children.
class GameObject : public Object {
 public:
  /// Creates an object owned by the world, in the active scene (or under `parent`).
  static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;  ///< index into the layers of Settings.json

  Transform* transform() const { return transform_; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool value);
  bool CompareTag(std::string_view t) const { return tag == t; }
  /// True once Destroy has been called (the object still exists until the end of the frame).
  bool isDestroying() const { return destroying_; }

  template <class T> T* AddComponent();
  /// Adds a component by registered type name; null (with a log line) for an unknown name.
  Component* AddComponent(std::string_view typeName);
  template <class T> T* GetComponent() const;
  template <class T> std::vector<T*> GetComponents() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  /// Calls `method` on every component that has it; false when none has.
  bool SendMessage(std::string_view method, const MethodArg& arg = {});

  /// Active object by path from the scene roots ("Canvas/Warn/Di/Text"); null when missing.
  static GameObject* Find(std::string_view path);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  friend void DontDestroyOnLoad(GameObject*);
  explicit GameObject(std::string name);
  Component* Attach(std::unique_ptr<Component> c, const TypeInfo* type, unsigned char perFrameCalls);
  void ForEachInSubtree(const std::function<void(GameObject&)>& fn);

  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool destroying_ = false;
  bool persistent_ = false;  // DontDestroyOnLoad
  size_t rootSlot_ = 0;      // index in the world's root list while this is a root
};

/// Destroys an object (with its children) or a component at the end of the frame, or after
/// `delay` seconds of the game clock.
void Destroy(Object* object, float delay = 0);
template <class T> void Destroy(const Ref<T>& ref, float delay = 0) { Destroy(static_cast<Object*>(ref.get()), delay); }
/// Keeps a root object alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

const TypeInfo* TypeInfoFor(const std::type_info& type);

template <class T> T* Component::GetComponent() const { return owner_ ? owner_->GetComponent<T>() : nullptr; }

template <class T> T* GameObject::AddComponent() {
  // A type found once stays registered; only unregistered types are looked up every time.
  static const TypeInfo* type = nullptr;
  if (!type) type = TypeInfoFor(typeid(T));
  return static_cast<T*>(Attach(std::make_unique<T>(), type, PerFrameCalls<T>()));
}
template <class T> T* GameObject::GetComponent() const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}
template <class T> std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}
template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (int i = 0; i < transform_->childCount(); ++i)
    if (T* t = transform_->GetChild(i)->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}
template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (int i = 0; i < transform_->childCount(); ++i)
    for (T* t : transform_->GetChild(i)->gameObject()->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}
template <class T> T* GameObject::GetComponentInParent() const {
  for (Transform* t = transform_; t; t = t->parent())
    if (T* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace engine
