#include "physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "physics/RayGrid.h"

namespace engine {

namespace detail {

// Tags in btCollisionObject::userIndex telling what the user pointer is.
constexpr int kColliderTag = 1;
constexpr int kBodyTag = 2;

struct ColliderSlot {
  Collider* collider = nullptr;
  Transform* transform = nullptr;  // the collider's, fixed for its life
  GameObject* object = nullptr;
  uint64_t serial = 0;  // registration order; orders pairs and results
  size_t index = 0;     // in PhysicsWorld::colliders_
  std::unique_ptr<btCollisionShape> shape;  // world-scale; shared by query, solid and compound
  btCollisionObject query;                  // in the query world
  btCollisionObject solid;                  // in the dynamics world while static and not a trigger
  bool queryIn = false, solidIn = false;
  GridPlace grid;            // in PhysicsWorld::rayGrid_ once synced
  BodySlot* body = nullptr;  // the body whose compound holds this collider
  bool fresh = true;         // nothing built yet
  uint64_t changed = 0;      // the first trigger pass that sees its latest pose or shape
  bool ownerDirty = true;    // a Rigidbody above may have come or gone
  uint64_t parents = 0;      // Transform::ParentChanges() when the owner was last looked for
  bool queued = false;       // in PhysicsWorld::queued_ at queueSlot
  bool boundsStale = false;  // in PhysicsWorld::staleBounds_
  size_t queueSlot = 0;
  // What the Bullet objects were built from.
  uint64_t stamp = 0;
  int layer = 0;
  bool trigger = false;
  Vector3 center, params, shapeDims;
  btTransform relative = btTransform::getIdentity();  // pose in the body's frame
};

struct BodySlot {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderSlot*> members;  // registered colliders moving with this body
  bool inWorld = false, compoundDirty = true, fresh = true;
  bool moved = false;  // MovePosition/MoveRotation this step: write the pose back even when kinematic
  uint64_t stamp = 0;
  bool kinematic = false, gravity = true;
  float mass = 1;
  int constraints = 0;
  Vector3 lastVelocity;
  uint32_t layerBits = 0, collideMask = 0;  // union over the compound's colliders
};

// The query world's pair filter has already decided which pairs matter; sleeping (never
// refreshed) objects must still be tested.
struct QueryDispatcher : btCollisionDispatcher {
  explicit QueryDispatcher(btCollisionConfiguration* config);
  bool needsCollision(const btCollisionObject*, const btCollisionObject*) override { return true; }
  uint64_t pass = 1;  // the trigger pass to come
  btManifoldArray scratch;
};

}  // namespace detail

using detail::BodySlot;
using detail::ColliderSlot;

namespace {

PhysicsWorld* gPhysics = nullptr;

constexpr float kFriction = 0.7746f;  // Bullet multiplies the two sides: 0.6 for two default materials
constexpr float kMinSize = 1e-4f;
constexpr float kMaxRay = 1e5f;

btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
btQuaternion Bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Vector3 Vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quaternion Quat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

ColliderSlot* SlotOf(const btCollisionObject* o) {
  return o && o->getUserIndex() == detail::kColliderTag ? static_cast<ColliderSlot*>(o->getUserPointer()) : nullptr;
}

int LayerOf(const GameObject* go) { return go->layer >= 0 && go->layer < 32 ? go->layer : 0; }

Vector3 ParamsOf(const Collider& c) {
  switch (c.shape()) {
    case ColliderShape::Box: return static_cast<const BoxCollider&>(c).size;
    case ColliderShape::Sphere: return {static_cast<const SphereCollider&>(c).radius, 0, 0};
    case ColliderShape::Capsule: {
      auto& cap = static_cast<const CapsuleCollider&>(c);
      return {cap.radius, cap.height, static_cast<float>(cap.direction)};
    }
  }
  return {};
}

// World-scale dimensions: box half extents; sphere radius; capsule radius, cylinder length, axis.
Vector3 ShapeDims(ColliderShape kind, Vector3 p, Vector3 scale) {
  Vector3 s{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  switch (kind) {
    case ColliderShape::Box:
      return {std::max(std::fabs(p.x) * s.x * 0.5f, kMinSize), std::max(std::fabs(p.y) * s.y * 0.5f, kMinSize),
              std::max(std::fabs(p.z) * s.z * 0.5f, kMinSize)};
    case ColliderShape::Sphere: return {std::max(std::fabs(p.x) * std::max({s.x, s.y, s.z}), kMinSize), 0, 0};
    case ColliderShape::Capsule: {
      int axis = std::clamp(static_cast<int>(p.z), 0, 2);
      float axes[3] = {s.x, s.y, s.z};
      float across = std::max(axes[(axis + 1) % 3], axes[(axis + 2) % 3]);
      float r = std::max(std::fabs(p.x) * across, kMinSize);
      float h = std::fabs(p.y) * axes[axis];
      return {r, std::max(h - 2 * r, 0.0f), static_cast<float>(axis)};
    }
  }
  return {};
}

std::unique_ptr<btCollisionShape> MakeShape(ColliderShape kind, Vector3 d) {
  switch (kind) {
    case ColliderShape::Box: {
      auto box = std::make_unique<btBoxShape>(Bt(d));
      // The margin lies inside the box; keep it small against thin boxes.
      box->setMargin(std::min(0.04f, 0.5f * std::min({d.x, d.y, d.z})));
      return box;
    }
    case ColliderShape::Sphere: return std::make_unique<btSphereShape>(d.x);
    case ColliderShape::Capsule:
      if (d.z == 0) return std::make_unique<btCapsuleShapeX>(d.x, d.y);
      if (d.z == 2) return std::make_unique<btCapsuleShapeZ>(d.x, d.y);
      return std::make_unique<btCapsuleShape>(d.x, d.y);
  }
  return nullptr;
}

// Pose of the collider's shape in the frame of the body on `bodyT` (which has no scale), built
// from local values only so the same hierarchy always gives the same bits.
btTransform RelativeTo(const Transform* t, const Transform* bodyT, Vector3 center) {
  Vector3 p = center;
  Quaternion q;
  for (const Transform* x = t; x && x != bodyT; x = x->parent()) {
    p = x->localPosition() + x->localRotation() * Vector3::Scale(x->localScale(), p);
    q = x->localRotation() * q;
  }
  p = Vector3::Scale(bodyT->lossyScale(), p);
  return btTransform(Bt(q), Bt(p));
}

bool ChildShapesMeet(const btCollisionShape* a, const btCollisionShape* b) {
  auto* sa = static_cast<const ColliderSlot*>(a->getUserPointer());
  auto* sb = static_cast<const ColliderSlot*>(b->getUserPointer());
  if (!sa || !sb || !gPhysics) return true;
  return gPhysics->LayersMeet(sa->layer, sb->layer);
}

// Dynamics world: static solids and bodies; a pair needs one simulated body and layers that meet.
struct DynamicsFilter : btOverlapFilterCallback {
  explicit DynamicsFilter(const PhysicsWorld& w) : world(w) {}
  const PhysicsWorld& world;
  bool Describe(const btBroadphaseProxy* p, uint32_t& bits, uint32_t& mask, bool& simulated) const {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    if (o->getUserIndex() == detail::kColliderTag) {
      auto* s = static_cast<const ColliderSlot*>(o->getUserPointer());
      bits = 1u << s->layer;
      mask = world.CollideMask(s->layer);
      simulated = false;
      return true;
    }
    if (o->getUserIndex() == detail::kBodyTag) {
      auto* b = static_cast<const BodySlot*>(o->getUserPointer());
      bits = b->layerBits;
      mask = b->collideMask;
      simulated = !b->kinematic;
      return true;
    }
    return false;
  }
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    uint32_t bits0, mask0, bits1, mask1;
    bool sim0, sim1;
    if (!Describe(p0, bits0, mask0, sim0) || !Describe(p1, bits1, mask1, sim1)) return false;
    return (sim0 || sim1) && (mask0 & bits1) != 0;
  }
};

// Query world: only pairs that can report a trigger.
struct TriggerFilter : btOverlapFilterCallback {
  explicit TriggerFilter(const PhysicsWorld& w) : world(w) {}
  const PhysicsWorld& world;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* a = SlotOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    auto* b = SlotOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return false;
    if (!a->trigger && !b->trigger) return false;
    if (!a->body && !b->body) return false;
    if (a->body == b->body) return false;
    return world.LayersMeet(a->layer, b->layer);
  }
};

// A pair whose sides did not change since the last pass keeps its contact points.
void QueryNearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
  auto& qd = static_cast<detail::QueryDispatcher&>(d);
  auto* a = SlotOf(static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject));
  auto* b = SlotOf(static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject));
  if (pair.m_algorithm) {
    if (a && b && a->changed < qd.pass && b->changed < qd.pass) return;
    qd.scratch.resize(0);
    pair.m_algorithm->getAllContactManifolds(qd.scratch);
    for (int i = 0; i < qd.scratch.size(); ++i) qd.scratch[i]->clearManifold();
  }
  btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

// Layer and trigger flag are read live: code sets them as plain fields, and queries do not wait
// for the next step to see them.
bool Accepts(const ColliderSlot* s, int layerMask, QueryTriggerInteraction triggers) {
  if (!s || !((static_cast<uint32_t>(layerMask) >> LayerOf(s->object)) & 1u)) return false;
  return !(s->collider->isTrigger && triggers == QueryTriggerInteraction::Ignore);
}

}  // namespace

// ---------------------------------------------------------------- lifetime

detail::QueryDispatcher::QueryDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
  setNearCallback(&QueryNearCallback);
}

PhysicsWorld* PhysicsWorld::Current() { return gPhysics; }

PhysicsWorld::PhysicsWorld() {
  if (gPhysics) Log::Error("PhysicsWorld: a physics world already exists; the new one replaces it");
  gPhysics = this;
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b)
      if (ProjectSettings::LayersCollide(a, b)) collideMask_[a] |= 1u << b;
  gravity_ = ProjectSettings::gravity();

  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  dynamics_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  dynamics_->setGravity(Bt(gravity_));
  dynamics_->setForceUpdateAllAabbs(false);
  dynamicsFilter_ = std::make_unique<DynamicsFilter>(*this);
  dynamics_->getPairCache()->setOverlapFilterCallback(dynamicsFilter_.get());

  queryDispatcher_ = std::make_unique<detail::QueryDispatcher>(config_.get());
  queryBroadphase_ = std::make_unique<btDbvtBroadphase>();
  query_ = std::make_unique<btCollisionWorld>(queryDispatcher_.get(), queryBroadphase_.get(), config_.get());
  query_->setForceUpdateAllAabbs(false);
  queryFilter_ = std::make_unique<TriggerFilter>(*this);
  query_->getPairCache()->setOverlapFilterCallback(queryFilter_.get());
  rayGrid_ = std::make_unique<detail::RayGrid>();

  // Per-collider layers inside a body's compound.
  gCompoundChildShapePairCallback = &ChildShapesMeet;
  gCompoundCompoundChildShapePairCallback = &ChildShapesMeet;
}

PhysicsWorld::~PhysicsWorld() {
  for (auto& b : bodies_) {
    if (b->inWorld) dynamics_->removeRigidBody(b->body.get());
    b->rb->slot_ = nullptr;
  }
  for (auto& s : colliders_) {
    if (s->queryIn) query_->removeCollisionObject(&s->query);
    if (s->solidIn) dynamics_->removeCollisionObject(&s->solid);
    s->collider->slot_ = nullptr;
  }
  bodies_.clear();
  colliders_.clear();
  if (gPhysics == this) {
    gPhysics = nullptr;
    gCompoundChildShapePairCallback = nullptr;
    gCompoundCompoundChildShapePairCallback = nullptr;
  }
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::AddCollider(Collider& c) {
  if (c.slot_) return;
  auto s = std::make_unique<ColliderSlot>();
  s->collider = &c;
  s->transform = c.transform();
  s->object = c.gameObject();
  s->serial = nextSerial_++;
  s->index = colliders_.size();
  for (btCollisionObject* o : {&s->query, &s->solid}) {
    o->setUserPointer(s.get());
    o->setUserIndex(detail::kColliderTag);
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    // Moved only by Sync, which refreshes their boxes itself.
    o->setActivationState(ISLAND_SLEEPING);
    o->setFriction(kFriction);
  }
  s->query.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  s->transform->colliders_.push_back(s.get());
  s->transform->AddCollidersBelow(1);
  c.slot_ = s.get();
  Queue(*s);
  colliders_.push_back(std::move(s));
}

void PhysicsWorld::Queue(ColliderSlot& s) {
  if (s.queued) return;
  s.queued = true;
  s.queueSlot = queued_.size();
  queued_.push_back(&s);
}

void PhysicsWorld::QueueChangedTransforms() {
  std::vector<Transform*>& changed = Transform::Changed();
  for (Transform* t : changed) {
    if (!t) continue;
    t->changeQueued_ = false;
    if (t->collidersBelow_ == 0) continue;
    walk_.push_back(t);
    while (!walk_.empty()) {
      Transform* x = walk_.back();
      walk_.pop_back();
      for (ColliderSlot* s : x->colliders_) Queue(*s);
      for (Transform* child : x->children_)
        if (child->collidersBelow_ > 0) walk_.push_back(child);
    }
  }
  changed.clear();
}

void PhysicsWorld::DetachFromBody(ColliderSlot& s) {
  BodySlot* b = s.body;
  if (!b) return;
  b->members.erase(std::find(b->members.begin(), b->members.end(), &s));
  b->compoundDirty = true;
  s.body = nullptr;
}

void PhysicsWorld::ForgetTransform(Transform& t) {
  // Only when an object goes without its colliders being disabled first (a torn-down world); the
  // parents' counts stay high, which costs a walk but never misses a collider.
  for (ColliderSlot* s : t.colliders_) s->transform = nullptr;
  t.colliders_.clear();
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  ColliderSlot* s = c.slot_;
  if (!s) return;
  if (s->queryIn) query_->removeCollisionObject(&s->query);
  if (s->solidIn) dynamics_->removeCollisionObject(&s->solid);
  rayGrid_->Remove(s, s->grid);
  if (BodySlot* b = s->body) {
    DetachFromBody(*s);
    ConfigureBody(*b);  // the compound must not keep the shape that goes now
  }
  if (s->queued) queued_[s->queueSlot] = nullptr;
  if (s->boundsStale) std::erase(staleBounds_, s);
  if (Transform* t = s->transform) {
    t->colliders_.erase(std::find(t->colliders_.begin(), t->colliders_.end(), s));
    t->AddCollidersBelow(-1);
  }
  // Its pairs end here, without an exit call.
  pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), [s](const Pair& p) { return p.sa == s || p.sb == s; }),
               pairs_.end());
  size_t i = s->index;
  std::unique_ptr<ColliderSlot> dead = std::move(colliders_[i]);
  if (i + 1 != colliders_.size()) {
    colliders_[i] = std::move(colliders_.back());
    colliders_[i]->index = i;
  }
  colliders_.pop_back();
  c.slot_ = nullptr;
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
  if (rb.slot_) return;
  auto b = std::make_unique<BodySlot>();
  b->rb = &rb;
  b->compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b->compound.get());
  info.m_friction = kFriction;
  b->body = std::make_unique<btRigidBody>(info);
  b->body->setUserPointer(b.get());
  b->body->setUserIndex(detail::kBodyTag);
  rb.slot_ = b.get();
  bodies_.push_back(std::move(b));
  // Colliders below may now move with this body.
  for (Collider* c : rb.gameObject()->GetComponentsInChildren<Collider>(true))
    if (c->slot_) c->slot_->ownerDirty = true, Queue(*c->slot_);
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
  BodySlot* b = rb.slot_;
  if (!b) return;
  if (b->inWorld) dynamics_->removeRigidBody(b->body.get());
  for (ColliderSlot* m : b->members) {
    m->body = nullptr;
    m->fresh = true;  // rebuild its filters: it is static now, or belongs to another body
    Queue(*m);
    // Like a collider that goes, a body that goes ends its pairs without an exit call.
    pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), [m](const Pair& p) { return p.sa == m || p.sb == m; }),
                 pairs_.end());
  }
  auto it = std::find_if(bodies_.begin(), bodies_.end(), [b](auto& p) { return p.get() == b; });
  bodies_.erase(it);
  rb.slot_ = nullptr;
}

BodySlot* PhysicsWorld::FindBody(const Collider& c) const {
  for (Transform* x = c.transform(); x; x = x->parent())
    for (auto& comp : x->gameObject()->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->slot_) return rb->slot_;
  return nullptr;
}

// ---------------------------------------------------------------- sync

void PhysicsWorld::Sync(bool forStep) {
  QueueChangedTransforms();
  // Syncing never queues: the list is stable while walked.
  for (ColliderSlot* s : queued_)
    if (s) SyncCollider(*s);
  for (ColliderSlot* s : queued_)
    if (s) s->queued = false;
  queued_.clear();
  // Queries only see colliders; bodies and their compounds matter to the simulation alone.
  if (!forStep) return;
  // Layers and trigger flags are plain fields that code sets without telling; everything else
  // that changes a collider queues it.
  for (auto& s : colliders_)
    if (LayerOf(s->object) != s->layer || s->collider->isTrigger != s->trigger) SyncCollider(*s);
  for (auto& b : bodies_) SyncBody(*b);
  // Every compound is rebuilt now, so no compound refers to a replaced shape any more.
  retired_.clear();
}

void PhysicsWorld::SyncBodyMembers() {
  std::vector<ColliderSlot*> members;
  for (auto& b : bodies_) members.insert(members.end(), b->members.begin(), b->members.end());
  for (ColliderSlot* m : members) SyncCollider(*m);
}

void PhysicsWorld::SyncCollider(ColliderSlot& s) {
  Collider& c = *s.collider;
  Transform* t = s.transform;
  uint64_t stamp = t->changeStamp();
  int layer = LayerOf(s.object);
  Vector3 params = ParamsOf(c);
  bool trigger = c.isTrigger;
  bool moved = s.fresh || stamp != s.stamp || !(c.center == s.center);
  if (!moved && !s.ownerDirty && layer == s.layer && trigger == s.trigger && params == s.params) return;

  // Bodies that come or go mark the colliders below them; otherwise the owner changes only when
  // a transform gets another parent. A collider on the body's own object keeps it until the body
  // goes.
  BodySlot* owner = s.body;
  bool reparented = s.parents != Transform::ParentChanges();
  if (s.fresh || s.ownerDirty || (reparented && !(s.body && s.body->rb->gameObject() == s.object))) owner = FindBody(c);
  s.parents = Transform::ParentChanges();

  Vector3 dims = ShapeDims(c.shape(), params, t->lossyScale());
  bool shapeChanged = false;
  if (!s.shape || !(dims == s.shapeDims)) {
    if (s.shape) retired_.push_back(std::move(s.shape));
    s.shape = MakeShape(c.shape(), dims);
    s.shape->setUserPointer(&s);
    s.shapeDims = dims;
    shapeChanged = true;
  }
  btTransform pose(Bt(t->rotation()), Bt(t->TransformPoint(c.center)));
  bool filterChanged = s.fresh || owner != s.body || trigger != s.trigger || layer != s.layer;

  if (owner != s.body) {
    DetachFromBody(s);
    if (owner) owner->members.push_back(&s);
    s.body = owner;
  }
  if (owner) {
    btTransform rel = RelativeTo(t, owner->rb->transform(), c.center);
    bool relChanged = !(rel == s.relative);
    s.relative = rel;
    // Triggers are not part of the compound; resizing one leaves the body alone.
    bool solidNowOrBefore = !trigger || (!s.fresh && !s.trigger);
    if (solidNowOrBefore && (relChanged || shapeChanged || filterChanged)) owner->compoundDirty = true;
  }
  s.layer = layer;
  s.trigger = trigger;
  s.changed = queryDispatcher_->pass;

  s.query.setWorldTransform(pose);
  if (shapeChanged) s.query.setCollisionShape(s.shape.get());
  if (filterChanged) {
    // Re-adding makes the broadphase ask the pair filter again.
    if (s.queryIn) query_->removeCollisionObject(&s.query);
    query_->addCollisionObject(&s.query);
    s.queryIn = true;
  } else {
    if (shapeChanged) query_->getPairCache()->cleanProxyFromPairs(s.query.getBroadphaseHandle(), queryDispatcher_.get());
    if (!s.boundsStale) staleBounds_.push_back(&s);
    s.boundsStale = true;
  }
  btVector3 lo, hi;
  s.shape->getAabb(pose, lo, hi);
  rayGrid_->Place(&s, s.grid, lo, hi);

  if (!owner && !trigger) {
    s.solid.setWorldTransform(pose);
    // The solid may not have been used yet (the collider was part of a body until now).
    if (s.solid.getCollisionShape() != s.shape.get()) s.solid.setCollisionShape(s.shape.get());
    if (!s.solidIn || filterChanged) {
      if (s.solidIn) dynamics_->removeCollisionObject(&s.solid);
      dynamics_->addCollisionObject(&s.solid);
      s.solidIn = true;
    } else {
      if (shapeChanged) dynamics_->getPairCache()->cleanProxyFromPairs(s.solid.getBroadphaseHandle(), dispatcher_.get());
      dynamics_->updateSingleAabb(&s.solid);
    }
  } else if (s.solidIn) {
    dynamics_->removeCollisionObject(&s.solid);
    s.solidIn = false;
  }

  s.stamp = stamp;
  s.center = c.center;
  s.params = params;
  s.fresh = false;
  s.ownerDirty = false;
}

void PhysicsWorld::ConfigureBody(BodySlot& b) {
  btRigidBody& body = *b.body;
  if (b.inWorld) {
    dynamics_->removeRigidBody(&body);
    b.inWorld = false;
  }
  if (b.compoundDirty) {
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.members.size()));
    b.layerBits = 0;
    b.collideMask = 0;
    for (ColliderSlot* m : b.members) {
      if (m->trigger || !m->shape) continue;
      compound->addChildShape(m->relative, m->shape.get());
      b.layerBits |= 1u << m->layer;
      b.collideMask |= CollideMask(m->layer);
    }
    body.setCollisionShape(compound.get());
    b.compound = std::move(compound);
    b.compoundDirty = false;
  }
  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    btVector3 inertia(0, 0, 0);
    if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(b.mass, inertia);
    body.setMassProps(b.mass, inertia);
  }
  body.setCollisionFlags(flags);
  int c = b.constraints;
  using namespace RigidbodyConstraints;
  body.setLinearFactor(btVector3(c & FreezePositionX ? 0 : 1, c & FreezePositionY ? 0 : 1, c & FreezePositionZ ? 0 : 1));
  body.setAngularFactor(btVector3(c & FreezeRotationX ? 0 : 1, c & FreezeRotationY ? 0 : 1, c & FreezeRotationZ ? 0 : 1));
  if (b.gravity) {
    body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
  } else {
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(btVector3(0, 0, 0));
  }
  body.updateInertiaTensor();
  // Simulated bodies never sleep: a sleeping body would hang in the air when its support is
  // removed. Kinematic ones may (Bullet lets them after two still seconds); every move by code
  // wakes them.
  if (b.kinematic) {
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
  } else {
    body.forceActivationState(DISABLE_DEACTIVATION);
  }
  dynamics_->addRigidBody(&body);
  b.inWorld = true;
}

void PhysicsWorld::SyncBody(BodySlot& b) {
  Rigidbody& rb = *b.rb;
  Transform* t = rb.transform();
  float mass = std::max(rb.mass, 1e-4f);
  if (b.fresh || b.compoundDirty || rb.isKinematic != b.kinematic || rb.useGravity != b.gravity || mass != b.mass ||
      rb.constraints != b.constraints) {
    b.kinematic = rb.isKinematic;
    b.gravity = rb.useGravity;
    b.mass = mass;
    b.constraints = rb.constraints;
    ConfigureBody(b);
  }
  btRigidBody& body = *b.body;
  uint64_t stamp = t->changeStamp();
  if (b.fresh || stamp != b.stamp) {
    // Moved by code: a teleport, so no velocity comes of it.
    btTransform pose(Bt(t->rotation()), Bt(t->position()));
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    if (b.kinematic) body.activate(true);
    dynamics_->updateSingleAabb(&body);
    b.stamp = stamp;
  }
  if (rb.hasMove_ || rb.hasTurn_) {
    btTransform pose = body.getWorldTransform();
    if (rb.hasMove_) pose.setOrigin(Bt(rb.movePosition_));
    if (rb.hasTurn_) pose.setRotation(Bt(rb.moveRotation_.normalized()));
    body.setWorldTransform(pose);
    // A kinematic body keeps its previous pose as the start of the move, so it pushes.
    if (!b.kinematic) body.setInterpolationWorldTransform(pose);
    body.activate(true);
    b.moved = true;
    rb.hasMove_ = rb.hasTurn_ = false;
  }
  if (!b.kinematic) {
    if (b.fresh || !(rb.velocity == b.lastVelocity)) {
      body.setLinearVelocity(Bt(rb.velocity) * body.getLinearFactor());
      b.lastVelocity = rb.velocity;
    }
    if (!(rb.force_ == Vector3::zero())) body.applyCentralForce(Bt(rb.force_));
    if (!(rb.impulse_ == Vector3::zero())) body.applyCentralImpulse(Bt(rb.impulse_));
  }
  rb.force_ = rb.impulse_ = Vector3::zero();
  b.fresh = false;
}

void PhysicsWorld::WriteBack() {
  for (auto& bp : bodies_) {
    BodySlot& b = *bp;
    if (!b.inWorld || (b.kinematic && !b.moved)) continue;
    Rigidbody& rb = *b.rb;
    Transform* t = rb.transform();
    const btTransform& tr = b.body->getWorldTransform();
    Vector3 p = Vec(tr.getOrigin());
    if (!(p == t->position())) t->SetPosition(p);
    bool turns = b.moved || !(b.body->getAngularFactor() == btVector3(0, 0, 0));
    if (turns) {
      Quaternion q = Quat(tr.getRotation());
      Quaternion cur = t->rotation();
      double dot = std::fabs(double(q.x) * cur.x + double(q.y) * cur.y + double(q.z) * cur.z + double(q.w) * cur.w);
      if (dot < 1 - 1e-9) t->SetRotation(q);
    }
    b.stamp = t->changeStamp();
    if (!b.kinematic) {
      rb.velocity = Vec(b.body->getLinearVelocity());
      b.lastVelocity = rb.velocity;
    }
    b.moved = false;
  }
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::Step(float dt) {
  Sync(true);
  dynamics_->stepSimulation(dt, 0);
  WriteBack();
  // Only what the simulation moved; everything else was synced before it.
  SyncBodyMembers();
  std::vector<TriggerEvent> events;
  FindTriggerPairs(events);
  Deliver(events);
}

void PhysicsWorld::RefreshQueryBounds() {
  for (ColliderSlot* s : staleBounds_) {
    s->boundsStale = false;
    if (s->queryIn) query_->updateSingleAabb(&s->query);
  }
  staleBounds_.clear();
}

void PhysicsWorld::FindTriggerPairs(std::vector<TriggerEvent>& events) {
  RefreshQueryBounds();
  query_->performDiscreteCollisionDetection();
  scratchPairs_.clear();
  int n = queryDispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = queryDispatcher_->getManifoldByIndexInternal(i);
    bool touching = false;
    for (int k = 0; k < m->getNumContacts() && !touching; ++k) touching = m->getContactPoint(k).getDistance() <= 0;
    if (!touching) continue;
    ColliderSlot* a = SlotOf(m->getBody0());
    ColliderSlot* b = SlotOf(m->getBody1());
    if (!a || !b) continue;
    if (a->serial > b->serial) std::swap(a, b);
    scratchPairs_.push_back({a->serial, b->serial, a, b});
  }
  ++queryDispatcher_->pass;
  std::sort(scratchPairs_.begin(), scratchPairs_.end());
  scratchPairs_.erase(std::unique(scratchPairs_.begin(), scratchPairs_.end()), scratchPairs_.end());

  // Enters before exits: moving from one volume of an object into the next never reads as leaving it.
  std::vector<TriggerEvent> exits;
  size_t i = 0, j = 0;
  while (i < scratchPairs_.size() || j < pairs_.size()) {
    if (j == pairs_.size() || (i < scratchPairs_.size() && scratchPairs_[i] < pairs_[j])) {
      auto& p = scratchPairs_[i++];
      events.push_back({p.sa->collider, p.sb->collider, p.a, p.b, true});
    } else if (i == scratchPairs_.size() || pairs_[j] < scratchPairs_[i]) {
      auto& p = pairs_[j++];
      exits.push_back({p.sa->collider, p.sb->collider, p.a, p.b, false});
    } else {
      ++i, ++j;
    }
  }
  events.insert(events.end(), exits.begin(), exits.end());
  pairs_.swap(scratchPairs_);
}

bool PhysicsWorld::Live(const Collider* c, uint64_t serial) { return c && c->slot_ && c->slot_->serial == serial; }

void PhysicsWorld::Deliver(const std::vector<TriggerEvent>& events) {
  std::vector<Ref<Component>> targets;
  auto send = [&](const Ref<Collider>& self, uint64_t selfSerial, const Ref<Collider>& other, uint64_t otherSerial,
                  bool enter) {
    Collider* c = self.get();
    if (!Live(c, selfSerial) || !Live(other.get(), otherSerial)) return;
    // The collider's object, and the body's object when the collider sits below it.
    targets.clear();
    GameObject* go = c->gameObject();
    for (auto& comp : go->components()) targets.emplace_back(comp.get());
    if (Rigidbody* rb = c->attachedRigidbody(); rb && rb->gameObject() != go)
      for (auto& comp : rb->gameObject()->components()) targets.emplace_back(comp.get());
    for (auto& ref : targets) {
      // A callback may destroy or disable either side; that ends the pair silently.
      if (!Live(self.get(), selfSerial) || !Live(other.get(), otherSerial)) return;
      Component* comp = ref.get();
      if (!comp) continue;
      if (enter) comp->OnTriggerEnter(*other.get());
      else comp->OnTriggerExit(*other.get());
    }
  };
  for (auto& e : events) {
    send(e.a, e.sa, e.b, e.sb, e.enter);
    send(e.b, e.sb, e.a, e.sa, e.enter);
  }
}

// ---------------------------------------------------------------- queries

namespace {

// Where a ray (from + fraction * delta, world) enters a box of half extents `e` posed by `pose`:
// the fraction and the world normal of the face it enters through. False when the ray misses,
// or starts inside or on the box, which a ray does not hit.
bool RayEntersBox(const btVector3& from, const btVector3& delta, const btTransform& pose, const btVector3& e,
                  btScalar& fraction, btVector3& normal) {
  const btMatrix3x3& basis = pose.getBasis();
  btVector3 o = (from - pose.getOrigin()) * basis;  // into the box's frame
  btVector3 d = delta * basis;
  btScalar enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
  int axis = -1;
  for (int k = 0; k < 3; ++k) {
    if (d[k] == 0) {
      if (o[k] < -e[k] || o[k] > e[k]) return false;  // parallel to this slab, outside it
      continue;
    }
    btScalar t1 = (-e[k] - o[k]) / d[k], t2 = (e[k] - o[k]) / d[k];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > enter) enter = t1, axis = k;
    exit = std::min(exit, t2);
  }
  if (axis < 0 || enter > exit || !(enter > 0) || enter > 1) return false;
  btVector3 local(0, 0, 0);
  local[axis] = d[axis] > 0 ? -1 : 1;
  fraction = enter;
  normal = basis * local;
  return true;
}

}  // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction triggers) {
  float length = direction.magnitude();
  if (!(length > 1e-6f) || !(maxDistance > 0)) return false;
  Sync(false);
  float reach = std::min(maxDistance, kMaxRay);
  btVector3 from = Bt(origin), to = Bt(origin + direction * (reach / length));

  struct Nearest : btCollisionWorld::ClosestRayResultCallback {
    Nearest(const btVector3& a, const btVector3& b, int m, QueryTriggerInteraction t)
        : ClosestRayResultCallback(a, b), mask(m), triggers(t) {}
    int mask;
    QueryTriggerInteraction triggers;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return Accepts(SlotOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      if (r.m_hitFraction <= 0) return m_closestHitFraction;  // the origin lies inside this collider
      return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
  } nearest(from, to, layerMask, triggers);

  if (!ownRayTest_) {
    RefreshQueryBounds();
    query_->rayTest(from, to, nearest);
  } else {
    // The grid hands over the colliders under the ray, nearest first. Boxes get an exact slab
    // test, which costs a fraction of Bullet's convex cast; the other shapes go through Bullet.
    // Boxes hit at the same fraction (a ray down the border of two tiles) go to the one
    // registered first, as overlap results are ordered, so the answer does not depend on the
    // order the grid happens to hold them in.
    const uint64_t ray = ++rays_;
    const ColliderSlot* boxHit = nullptr;
    const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
    rayGrid_->Walk(from, to, nearest.m_closestHitFraction, [&](ColliderSlot* s) {
      if (s->grid.ray == ray) return;
      s->grid.ray = ray;
      if (!Accepts(s, layerMask, triggers)) return;
      btCollisionObject& o = s->query;
      if (s->collider->shape() != ColliderShape::Box) {
        btCollisionWorld::rayTestSingle(fromT, toT, &o, o.getCollisionShape(), o.getWorldTransform(), nearest);
        return;
      }
      btScalar fraction;
      btVector3 normal;
      if (!RayEntersBox(from, to - from, o.getWorldTransform(), Bt(s->shapeDims), fraction, normal)) return;
      const bool tie = fraction == nearest.m_closestHitFraction && boxHit && nearest.m_collisionObject == &boxHit->query;
      if (fraction < nearest.m_closestHitFraction || (tie && s->serial < boxHit->serial)) {
        boxHit = s;
        nearest.m_closestHitFraction = fraction;
        nearest.m_collisionObject = &o;
        nearest.m_hitNormalWorld = normal;
        nearest.m_hitPointWorld.setInterpolate3(from, to, fraction);
      }
    });
  }
  ColliderSlot* s = nearest.hasHit() ? SlotOf(nearest.m_collisionObject) : nullptr;
  if (!s) return false;
  hit.collider = s->collider;
  hit.point = Vec(nearest.m_hitPointWorld);
  hit.normal = Vec(nearest.m_hitNormalWorld).normalized();
  hit.distance = nearest.m_closestHitFraction * reach;
  return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 position, float radius, int layerMask,
                                                   QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  if (!(radius >= 0)) return out;
  Sync(false);
  btSphereShape sphere(std::max(radius, kMinSize));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(position)));

  struct Touching : btCollisionWorld::ContactResultCallback {
    Touching(const btCollisionObject* p, int m, QueryTriggerInteraction t) : probe(p), mask(m), triggers(t) {}
    const btCollisionObject* probe;
    int mask;
    QueryTriggerInteraction triggers;
    std::vector<ColliderSlot*> found;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return Accepts(SlotOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), mask, triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
      if (cp.getDistance() > 0) return 0;
      const btCollisionObject* o = w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
      ColliderSlot* s = SlotOf(o);
      if (s && std::find(found.begin(), found.end(), s) == found.end()) found.push_back(s);
      return 0;
    }
  } touching(&probe, layerMask, triggers);
  RefreshQueryBounds();
  query_->contactTest(&probe, touching);
  std::sort(touching.found.begin(), touching.found.end(),
            [](const ColliderSlot* a, const ColliderSlot* b) { return a->serial < b->serial; });
  for (ColliderSlot* s : touching.found) out.push_back(s->collider);
  return out;
}

Bounds PhysicsWorld::BoundsOf(const Collider& c) {
  if (!c.slot_) return {c.transform()->position(), {}};
  Sync(false);
  btVector3 lo, hi;
  c.slot_->query.getCollisionShape()->getAabb(c.slot_->query.getWorldTransform(), lo, hi);
  return {Vec((lo + hi) * 0.5f), Vec((hi - lo) * 0.5f)};
}

}  // namespace engine
