#pragma once
// Colliders, rigid bodies and physics queries. The components register with the engine's physics
// world while they are enabled and their object is active; the world is stepped once per fixed
// step (0.02 s) after every FixedUpdate, and trigger enter/exit calls follow the step.
//
// Fields are plain members: changes made by code (a new radius, isTrigger, the object's layer,
// the rigid body's velocity) take effect at the next physics step or query. Transforms moved by
// code are teleported in the physics world at the next step or query.
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Registry.h"

namespace engine {

template <class T> class TypeBuilder;
class Rigidbody;
class PhysicsWorld;
namespace detail {
struct ColliderSlot;
struct BodySlot;
}  // namespace detail

/// Axis-aligned box in world units.
struct Bounds {
  Vector3 center;
  Vector3 extents;  ///< half the size
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.0f; }
  bool Contains(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
};

enum class ColliderShape { Box, Sphere, Capsule };

class Collider;

/// A collider field that tells its collider when code assigns it, so queries rebuild only the
/// colliders that changed. Reads convert to the value.
template <class T>
class ColliderField {
 public:
  ColliderField(Collider* owner, T value) : owner_(owner), value_(value) {}
  ColliderField(const ColliderField&) = delete;
  ColliderField& operator=(const ColliderField& other) { return *this = other.value_; }
  ColliderField& operator=(const T& value);
  operator const T&() const { return value_; }
  const T& get() const { return value_; }

 private:
  Collider* owner_;
  T value_;
};

/// Base of the collider shapes. Sizes are in the object's local space and scaled by the
/// transform's lossyScale. A collider belongs to the nearest enabled Rigidbody on its object or
/// a parent (it then moves with that body); without one it is static.
class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger = false;                  ///< reports enter/exit instead of blocking
  ColliderField<Vector3> center{this, {}};  ///< shape centre in the object's local space

  ColliderShape shape() const { return shape_; }
  /// The Rigidbody this collider moves with, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  /// World-space box around the shape; zero size at the object's position while not registered.
  Bounds bounds() const;

  void OnEnable() final;
  void OnDisable() final;
  void OnDestroy() final;

 protected:
  explicit Collider(ColliderShape shape) : shape_(shape) {}

 private:
  friend class PhysicsWorld;
  template <class T> friend class ColliderField;
  /// Queues this collider for the next query or step.
  void FieldChanged();
  ColliderShape shape_;
  detail::ColliderSlot* slot_ = nullptr;  // owned by the physics world while registered
};

/// A box of `size` (local units) around `center`.
class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(ColliderShape::Box) {}
  ColliderField<Vector3> size{this, Vector3::one()};
  static void Reflect(TypeBuilder<BoxCollider>& t);
};

/// A sphere of `radius`, scaled by the largest axis of the lossyScale.
class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(ColliderShape::Sphere) {}
  ColliderField<float> radius{this, 0.5f};
  static void Reflect(TypeBuilder<SphereCollider>& t);
};

/// A capsule along local axis `direction` (0 X, 1 Y, 2 Z); `height` includes both caps.
class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() : Collider(ColliderShape::Capsule) {}
  ColliderField<float> radius{this, 0.5f};
  ColliderField<float> height{this, 2.0f};
  ColliderField<int> direction{this, 1};
  static void Reflect(TypeBuilder<CapsuleCollider>& t);
};

template <class T>
ColliderField<T>& ColliderField<T>::operator=(const T& value) {
  value_ = value;
  owner_->FieldChanged();
  return *this;
}

/// Collider fields read and write as their values.
template <class T>
struct FieldCodec<ColliderField<T>> {
  static std::string Read(const Json& v, ColliderField<T>& out, LoadContext& ctx) {
    T value = out;
    std::string err = FieldCodec<T>::Read(v, value, ctx);
    if (err.empty()) out = value;
    return err;
  }
  static void Write(const ColliderField<T>& v, Json& out, const SaveContext& ctx) { FieldCodec<T>::Write(v, out, ctx); }
};

/// Bits of Rigidbody::constraints.
namespace RigidbodyConstraints {
enum : int {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
}  // namespace RigidbodyConstraints

enum class ForceMode {
  Force,          ///< newtons, applied over the next step
  Acceleration,   ///< metres per second squared, over the next step, mass ignored
  Impulse,        ///< newton seconds, one kick at the next step
  VelocityChange  ///< metres per second, one kick at the next step, mass ignored
};

/// Makes its object (and the colliders below it) a moving body. A non-kinematic body is
/// simulated and its pose written back to the transform after every step; a kinematic body
/// follows its transform and pushes the others.
class Rigidbody : public Component {
 public:
  ~Rigidbody() override;

  bool isKinematic = false;
  bool useGravity = true;
  float mass = 1.0f;    ///< kilograms
  Vector3 velocity{};   ///< metres per second, world space; written back after every step
  int constraints = 0;  ///< RigidbodyConstraints bits

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  /// Moves the body to `position` (world) during the next step; a kinematic body pushes what it meets.
  void MovePosition(Vector3 position);
  void MoveRotation(Quaternion rotation);

  void OnEnable() final;
  void OnDisable() final;
  void OnDestroy() final;
  static void Reflect(TypeBuilder<Rigidbody>& t);

 private:
  friend class PhysicsWorld;
  detail::BodySlot* slot_ = nullptr;  // owned by the physics world while registered
  Vector3 force_{};    // accumulated for the next step, newtons
  Vector3 impulse_{};  // accumulated for the next step, newton seconds
  bool hasMove_ = false, hasTurn_ = false;
  Vector3 movePosition_{};
  Quaternion moveRotation_{};
};

enum class QueryTriggerInteraction { Collide, Ignore };

/// The nearest hit of a ray. `collider` is owned by the scene; do not keep it across frames.
struct RaycastHit {
  Collider* collider = nullptr;
  Vector3 point{};   ///< world space
  Vector3 normal{};  ///< unit surface normal at `point`
  float distance = 0;
  Transform* transform() const { return collider ? collider->transform() : nullptr; }
};

namespace Physics {
/// Every layer but "IgnoreRaycast".
inline constexpr int DefaultRaycastLayers = ~(1 << 2);
inline constexpr int AllLayers = ~0;
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

/// The nearest collider on a layer in `layerMask` along the ray (direction need not be unit
/// length) within `maxDistance` world units. Colliders that contain the origin are not hit.
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Infinity,
             int layerMask = DefaultRaycastLayers, QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
             QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
/// Colliders on a layer in `layerMask` touching the sphere, in creation order. Owned by the
/// scene; do not keep the pointers across frames.
std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask = AllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
/// World gravity from Settings.json, metres per second squared.
Vector3 gravity();
}  // namespace Physics

}  // namespace engine
