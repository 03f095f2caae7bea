// The collider and rigid-body components and the query functions; the work is in PhysicsWorld.
#include "engine/Physics.h"
#include "engine/Registry.h"
#include "engine/Settings.h"
#include "physics/PhysicsWorld.h"

namespace engine {

namespace {
// Collider itself declares isTrigger and center, so these are base-class member pointers and the
// value types are spelled out.
template <class T>
void ReflectCollider(TypeBuilder<T>& t) {
  t.template Field<bool>("isTrigger", &T::isTrigger).template Field<ColliderField<Vector3>>("center", &T::center);
}
}  // namespace

// ---------------------------------------------------------------- colliders

Collider::~Collider() {
  // slot_ is set only while registered. The world clears it in its own destructor, so collider and
  // world may go in either order.
  if (slot_)
    if (PhysicsWorld* p = PhysicsWorld::Current()) p->RemoveCollider(*this);
}

// Registering only queues the collider; its shape is built at the next sync, which a query also
// triggers.
void Collider::OnEnable() {
  if (PhysicsWorld* p = PhysicsWorld::Current()) p->AddCollider(*this);
}

void Collider::OnDisable() {
  if (PhysicsWorld* p = PhysicsWorld::Current()) p->RemoveCollider(*this);
}

// Harmless after an earlier OnDisable, since RemoveCollider returns at once when slot_ is null.
void Collider::OnDestroy() { OnDisable(); }

void Collider::FieldChanged() {
  if (slot_)
    if (PhysicsWorld* p = PhysicsWorld::Current()) p->ColliderChanged(*this);
}

// Returns the nearest active body, starting at the collider's own object. A disabled body is
// skipped and the walk goes on upward. Trigger delivery uses this to find the second object to
// notify.
Rigidbody* Collider::attachedRigidbody() const {
  for (Transform* x = transform(); x; x = x->parent())
    for (auto& comp : x->gameObject()->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

Bounds Collider::bounds() const {
  if (PhysicsWorld* p = PhysicsWorld::Current()) return p->BoundsOf(*this);
  // Without a world this is an empty box at the transform's position, ignoring center.
  return {transform()->position(), {}};
}

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
  ReflectCollider(t);
  t.Field("size", &BoxCollider::size);
}

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
  ReflectCollider(t);
  t.Field("radius", &SphereCollider::radius);
}

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
  ReflectCollider(t);
  // Height includes both caps: radius 0.5 and height 2 at scale 1 leave a cylinder of length 1.
  // Direction 0, 1 or 2 picks the X, Y or Z axis.
  t.Field("radius", &CapsuleCollider::radius).Field("height", &CapsuleCollider::height).Field("direction", &CapsuleCollider::direction);
}

TB_REGISTER_COMPONENT(BoxCollider)
TB_REGISTER_COMPONENT(SphereCollider)
TB_REGISTER_COMPONENT(CapsuleCollider)

// ---------------------------------------------------------------- rigid body

Rigidbody::~Rigidbody() {
  if (slot_)
    if (PhysicsWorld* p = PhysicsWorld::Current()) p->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
  if (PhysicsWorld* p = PhysicsWorld::Current()) p->AddBody(*this);
}

void Rigidbody::OnDisable() {
  // The body's colliders are queued again and become static or join another body above them.
  if (PhysicsWorld* p = PhysicsWorld::Current()) p->RemoveBody(*this);
}

void Rigidbody::OnDestroy() { OnDisable(); }

// Calls add up until the next step, which applies the sums and clears them; a kinematic body drops
// them. The mass-independent modes multiply by mass here because Bullet divides by it later: a
// VelocityChange of 3 at mass 2 stores an impulse of 6, which adds 3 to the velocity.
void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force: force_ += f; break;
    case ForceMode::Acceleration: force_ += f * mass; break;
    case ForceMode::Impulse: impulse_ += f; break;
    case ForceMode::VelocityChange: impulse_ += f * mass; break;
  }
}

// Takes effect at the next step, and the last call before it wins. A kinematic body sweeps there
// and pushes others; a simulated one is simply placed.
void Rigidbody::MovePosition(Vector3 position) {
  movePosition_ = position;
  hasMove_ = true;
}

void Rigidbody::MoveRotation(Quaternion rotation) {
  moveRotation_ = rotation;
  hasTurn_ = true;
}

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
  t.Field("isKinematic", &Rigidbody::isKinematic)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("mass", &Rigidbody::mass)
      .Field("velocity", &Rigidbody::velocity)
      .Field("constraints", &Rigidbody::constraints);
}

TB_REGISTER_COMPONENT(Rigidbody)

// ---------------------------------------------------------------- queries

namespace Physics {

bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
             QueryTriggerInteraction triggers) {
  PhysicsWorld* p = PhysicsWorld::Current();
  // direction need not have unit length, as the world scales it. On a miss, or without a world,
  // hit is left untouched.
  return p && p->Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction triggers) {
  PhysicsWorld* p = PhysicsWorld::Current();
  // Results come in registration order, each collider once.
  return p ? p->OverlapSphere(position, radius, layerMask, triggers) : std::vector<Collider*>{};
}

Vector3 gravity() {
  PhysicsWorld* p = PhysicsWorld::Current();
  // The world starts from this same setting, so the fallback matches a newly built world.
  return p ? p->gravity() : ProjectSettings::gravity();
}

}  // namespace Physics
}  // namespace engine
