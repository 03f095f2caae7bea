#pragma once
// The physics world behind the collider and rigid-body components (Bullet). Internal to the
// engine: the World owns one and steps it once per fixed step.
//
// Two Bullet worlds share the collider shapes:
// - the dynamics world simulates rigid bodies (one compound of its solid colliders per body)
//   against the static solid colliders;
// - the query world holds every registered collider as its own object; it answers ray casts
//   (a grid of the colliders' boxes over the ground plane finds the candidates; boxes get an
//   exact slab test of their own, other shapes Bullet's convex cast) and sphere overlaps, and
//   finds the trigger pairs, its pair filter admitting only pairs with a trigger, a rigid body
//   and layers that meet.
// Scene state is pulled in before every step and query. Both sync only the colliders queued
// since the last sync: new ones, those whose fields code assigned, and those below a transform
// code moved (each transform counts the registered colliders below it, so a moved subtree
// without any is not walked); a step also looks at every collider's layer and trigger flag,
// which are plain fields. A trigger pair whose two sides did not change keeps its last
// narrowphase result.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Physics.h"

class btCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btCollisionWorld;
struct btOverlapFilterCallback;
class btCollisionShape;

namespace engine {

namespace detail {
struct ColliderSlot;
struct BodySlot;
struct QueryDispatcher;
class RayGrid;
}  // namespace detail

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The live world's physics, or null when there is none.
  static PhysicsWorld* Current();

  /// Moves bodies by `dt` seconds, then reports trigger enter/exit to both sides' components.
  void Step(float dt);

  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  /// A transform that goes while colliders on its object are still registered.
  void ForgetTransform(Transform& t);
  /// Queues a registered collider whose shape fields were assigned.
  void ColliderChanged(Collider& c) { Queue(*c.slot_); }
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);

  bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
               QueryTriggerInteraction triggers);
  /// Off: rays go through Bullet's ray test (its broadphase tree, its convex cast for every
  /// shape), the reference the own ray test is compared with.
  void SetOwnRayTest(bool on) { ownRayTest_ = on; }
  std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction triggers);
  Bounds BoundsOf(const Collider& c);

  /// Whether the layer matrix lets these layers meet (indices clamped to 0..31).
  bool LayersMeet(int a, int b) const { return (collideMask_[a & 31] >> (b & 31)) & 1u; }
  uint32_t CollideMask(int layer) const { return collideMask_[layer & 31]; }
  Vector3 gravity() const { return gravity_; }

 private:
  struct Pair {
    uint64_t a, b;  // serials, a < b
    detail::ColliderSlot* sa;
    detail::ColliderSlot* sb;
    bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
  };
  struct TriggerEvent {
    Ref<Collider> a, b;
    uint64_t sa, sb;
    bool enter;
  };

  /// Queued colliders before a query; every collider and body (teleports, fields, forces,
  /// compounds) before a step.
  void Sync(bool forStep);
  void Queue(detail::ColliderSlot& s);
  /// Queues the registered colliders below the transforms code changed.
  void QueueChangedTransforms();
  /// The colliders the simulation just moved.
  void SyncBodyMembers();
  void SyncCollider(detail::ColliderSlot& s);
  /// Brings the query world's boxes of the colliders synced since up to date; the query
  /// broadphase (trigger pairs, overlap tests, Bullet's ray test) is used only after this.
  void RefreshQueryBounds();
  void SyncBody(detail::BodySlot& b);
  void ConfigureBody(detail::BodySlot& b);
  void WriteBack();
  void FindTriggerPairs(std::vector<TriggerEvent>& events);
  void Deliver(const std::vector<TriggerEvent>& events);
  void DetachFromBody(detail::ColliderSlot& s);
  detail::BodySlot* FindBody(const Collider& c) const;
  static bool Live(const Collider* c, uint64_t serial);

  uint32_t collideMask_[32] = {};
  Vector3 gravity_;
  uint64_t nextSerial_ = 1;
  bool ownRayTest_ = true;
  uint64_t rays_ = 0;  // ray casts so far; marks the colliders a ray has tested

  std::unique_ptr<btCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btOverlapFilterCallback> dynamicsFilter_;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;

  std::unique_ptr<detail::QueryDispatcher> queryDispatcher_;
  std::unique_ptr<btBroadphaseInterface> queryBroadphase_;
  std::unique_ptr<btOverlapFilterCallback> queryFilter_;
  std::unique_ptr<btCollisionWorld> query_;
  std::unique_ptr<detail::RayGrid> rayGrid_;  // every synced collider, for ray casts

  std::vector<std::unique_ptr<detail::ColliderSlot>> colliders_;
  std::vector<detail::ColliderSlot*> queued_;  // null where a queued collider went
  // Colliders whose query box is stale: refreshed once when the query broadphase is next used,
  // however often they are synced for ray casts before that.
  std::vector<detail::ColliderSlot*> staleBounds_;
  std::vector<Transform*> walk_;               // scratch of QueueChangedTransforms
  std::vector<std::unique_ptr<detail::BodySlot>> bodies_;
  std::vector<std::unique_ptr<btCollisionShape>> retired_;  // shapes kept until compounds are rebuilt
  std::vector<Pair> pairs_, scratchPairs_;
};

}  // namespace engine
