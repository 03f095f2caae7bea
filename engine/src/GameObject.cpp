/*
 * Keeps the tree of scene objects: each GameObject owns its components, the first being a
 * Transform that links it to parent and children, while the World owns the objects and lists the
 * roots. World poses are not stored but worked out through the parent chain on each call. Changes
 * to a transform draw a new stamp and queue it once in a shared list. Changes to activity,
 * enabling or parentage end in a World refresh, held back while a tree is being built. The name
 * and tag searches walk the tree from the World's roots and pass over inactive branches.
 */
#include "engine/GameObject.h"

#include <algorithm>
#include <atomic>

#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/Routine.h"
#include "engine/World.h"
#include "physics/PhysicsWorld.h"

namespace engine {

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Transform* Component::transform() const { return owner_ ? owner_->transform() : nullptr; }

// The fallback is static because a reference is returned, which must outlive the call.
const std::string& Component::typeName() const {
  static const std::string unregistered = "Component";
  return type_ ? type_->name : unregistered;
}

// Setting the present value again does nothing, so no refresh runs twice. Without an owner only
// the flag is stored.
void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  if (owner_) World::Current().RefreshComponent(*this);
}

void Component::StartCoroutine(Routine routine) { World::Current().AddRoutine(*this, std::move(routine)); }

void Component::StopAllCoroutines() { World::Current().StopRoutines(*this); }

// The answer tells whether the method was found and run, not how it went. SendMessage relies on
// this to learn if anyone handled the message.
bool Component::Invoke(std::string_view method, const MethodArg& arg) {
  if (!type_) return false;
  auto it = type_->methods.find(method);
  if (it == type_->methods.end()) return false;
  it->second.call(*this, arg);
  return true;
}

// ---------------------------------------------------------------- Transform

namespace {
// One counter serves all transforms, so stamps from different objects can be compared: the larger
// is the later change.
std::atomic<uint64_t> gStamp{0};
}

// Every call takes a new stamp, but the transform enters the list only once, and changeSlot_
// remembers where. Whoever empties the list must also clear changeQueued_, or later changes would
// not be queued again.
void Transform::Touch() {
  stamp_ = ++gStamp;
  if (changeQueued_) return;
  changeQueued_ = true;
  changeSlot_ = Changed().size();
  Changed().push_back(this);
}

uint64_t& Transform::ParentChanges() {
  static uint64_t changes = 0;
  return changes;
}

// Entries may be null, left by transforms that died while queued, so readers must check.
std::vector<Transform*>& Transform::Changed() {
  static std::vector<Transform*> changed;
  return changed;
}

Transform::~Transform() {
  // The entry is blanked, not erased: erasing would shift the later ones and make their
  // changeSlot_ wrong.
  if (changeQueued_) Changed()[changeSlot_] = nullptr;
  if (!colliders_.empty())
    if (PhysicsWorld* physics = PhysicsWorld::Current()) physics->ForgetTransform(*this);
}

// The count includes the transform's own colliders, since the walk starts at itself. A negative n
// takes colliders away.
void Transform::AddCollidersBelow(std::ptrdiff_t n) {
  for (Transform* t = this; t; t = t->parent_) t->collidersBelow_ += n;
}

// Moving a parent does not touch its children, so the newest stamp on the way up counts: own stamp
// 5 under a parent stamped 9 gives 9.
uint64_t Transform::changeStamp() const {
  uint64_t s = stamp_;
  for (Transform* p = parent_; p; p = p->parent_) s = std::max(s, p->stamp_);
  return s;
}

void Transform::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  Touch();
}
void Transform::SetLocalRotation(Quaternion q) {
  localRotation_ = q.normalized();
  Touch();
}
void Transform::SetLocalScale(Vector3 s) {
  localScale_ = s;
  Touch();
}

// Recurses to the root on each call, so the cost grows with depth.
Matrix4 Transform::localToWorldMatrix() const {
  Matrix4 local = Matrix4::TRS(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vector3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

// The world point is taken into the parent's space, because localPosition_ is relative to the
// parent. A root stores it as it is.
void Transform::SetPosition(Vector3 p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

// Undoes the parent's rotation first, so that parent rotation times local rotation gives q again,
// matching rotation().
void Transform::SetRotation(Quaternion q) {
  SetLocalRotation(parent_ ? parent_->rotation().Inverse() * q : q);
}

// Multiplies the scales axis by axis and leaves rotations out, so under a rotated, unevenly scaled
// parent it is only an approximation.
Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint(p); }

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  return localToWorldMatrix().Inverse().MultiplyPoint(p);
}

void Transform::LookAt(Vector3 target, Vector3 up) {
  Vector3 dir = target - position();
  // Closer than about 1e-6 units there is no usable direction, and the rotation stays as it was.
  if (dir.sqrMagnitude() > 1e-12f) SetRotation(Quaternion::LookRotation(dir, up));
}

Transform* Transform::GetChild(int index) const {
  return index >= 0 && index < childCount() ? children_[index] : nullptr;
}

// Follows the path one child name at a time, taking the first match at each level without going
// back. If two children are called "Arm" and only the second has a "Hand", "Arm/Hand" answers
// null. Inactive children are found too.
Transform* Transform::Find(std::string_view path) const {
  const Transform* node = this;
  while (!path.empty() && node) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : node->children_)
      if (c->gameObject()->name == part) {
        next = c;
        break;
      }
    node = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  // An empty path leaves node at the start, which counts as not found.
  return const_cast<Transform*>(node == this ? nullptr : node);
}

int Transform::GetSiblingIndex() const {
  // A root has no sibling list here, so it gets an empty one and answers 0.
  const auto& list = parent_ ? parent_->children_ : std::vector<Transform*>{};
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

// The index counts after removal: moving A to 1 in [A, B, C] first leaves [B, C], then gives [B,
// A, C]. Out-of-range values go to the nearest end, and roots are left alone.
void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& list = parent_->children_;
  list.erase(std::find(list.begin(), list.end(), this));
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// A transform counts as a child of itself, which lets SetParent refuse self-parenting with the
// same test.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(this)) {
    Log::Error("SetParent: cannot parent " + gameObject()->name + " under its own child");
    return;
  }
  // The world pose must be read before the links change, as it is computed through the old parent.
  Vector3 pos = position();
  Quaternion rot = rotation();
  Vector3 scale = lossyScale();
  World& world = World::Current();
  // Signed, so that the same count can be taken from the old ancestors and added to the new ones.
  const auto below = static_cast<std::ptrdiff_t>(collidersBelow_);
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
    parent_->AddCollidersBelow(-below);
  } else {
    world.RemoveRoot(gameObject());
  }
  parent_ = parent;
  ++ParentChanges();
  if (parent_) {
    parent_->children_.push_back(this);
    parent_->AddCollidersBelow(below);
  } else {
    world.AddRoot(gameObject());
  }
  if (worldPositionStays) {
    SetPosition(pos);
    SetRotation(rot);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    // Local scale is world scale over parent scale: 2 under a parent of 4 gives 0.5. Where the
    // parent's scale is nearly zero, the world value is used undivided.
    auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : a; };
    SetLocalScale({safeDiv(scale.x, ps.x), safeDiv(scale.y, ps.y), safeDiv(scale.z, ps.z)});
  }
  // Needed when the world pose is not kept: no setter has run then, yet the new parent moves the
  // object.
  Touch();
  // The new ancestors may be inactive, or the old ones were, so what is live in the subtree is
  // worked out again.
  if (!world.building()) world.RefreshSubtree(*gameObject());
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string n) : name(std::move(n)) {
  // Looked up once and shared by all objects. The Transform is put in place here directly, not
  // through Attach, so it never joins the World's behaviours.
  static const TypeInfo* const transformType = TypeInfoFor(typeid(Transform));
  auto t = std::make_unique<Transform>();
  t->owner_ = this;
  t->type_ = transformType;
  transform_ = t.get();
  components_.reserve(2);  // the Transform and, mostly, one more
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

// The World takes ownership; the returned pointer is only a view. The parent link is set directly,
// so the local values stay as constructed and no pose is converted.
GameObject* GameObject::Create(std::string name, Transform* parent) {
  World& world = World::Current();
  GameObject* go = world.Adopt(std::unique_ptr<GameObject>(new GameObject(std::move(name))));
  if (parent) {
    go->transform_->parent_ = parent;
    parent->children_.push_back(go->transform_);
  } else {
    world.AddRoot(go);
  }
  return go;
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (!t->gameObject()->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  World& world = World::Current();
  if (!world.building()) world.RefreshSubtree(*this);
}

// Takes ownership of the component. A second Transform is refused with null, and the rejected one
// is destroyed on return.
Component* GameObject::Attach(std::unique_ptr<Component> c, const TypeInfo* type, unsigned char perFrameCalls) {
  if (dynamic_cast<Transform*>(c.get())) {
    Log::Error("AddComponent: " + name + " already has its Transform");
    return nullptr;
  }
  c->owner_ = this;
  c->type_ = type;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  World& world = World::Current();
  // Read before the push, so it is the index the new entry is about to get.
  raw->behaviourSlot_ = world.behaviours_.size();
  world.behaviours_.push_back({raw, perFrameCalls});
  if (!world.building()) world.RefreshComponent(*raw);
  return raw;
}

Component* GameObject::AddComponent(std::string_view typeName) {
  const TypeInfo* type = Registry::Get().Find(typeName);
  if (!type) {
    Log::Error("AddComponent: unknown component type " + std::string(typeName));
    return nullptr;
  }
  return Attach(type->create(), type, type->perFrameCalls);
}

// Every component gets the message, even after one has handled it. Those added during the call do
// not.
bool GameObject::SendMessage(std::string_view method, const MethodArg& arg) {
  bool handled = false;
  // Collect handles first: a method may add or destroy components.
  std::vector<Ref<Component>> targets;
  for (auto& c : components_) targets.emplace_back(c.get());
  for (auto& ref : targets)
    if (Component* c = ref.get()) handled |= c->Invoke(method, arg);
  return handled;
}

// Visits parents before children. The size is read again each round, so children that fn appends
// are visited as well.
void GameObject::ForEachInSubtree(const std::function<void(GameObject&)>& fn) {
  fn(*this);
  for (size_t i = 0; i < transform_->children_.size(); ++i) transform_->children_[i]->gameObject()->ForEachInSubtree(fn);
}

namespace {

// Depth first, and an inactive object hides its whole subtree.
GameObject* FindAnywhere(Transform* t, std::string_view name) {
  GameObject* go = t->gameObject();
  if (!go->activeSelf()) return nullptr;
  if (go->name == name) return go;
  for (int i = 0; i < t->childCount(); ++i)
    if (GameObject* found = FindAnywhere(t->GetChild(i), name)) return found;
  return nullptr;
}

void CollectTagged(Transform* t, std::string_view tag, std::vector<GameObject*>& out) {
  GameObject* go = t->gameObject();
  if (!go->activeSelf()) return;
  if (go->tag == tag) out.push_back(go);
  for (int i = 0; i < t->childCount(); ++i) CollectTagged(t->GetChild(i), tag, out);
}

}  // namespace

// A path with a slash must start at a root: "/A/B" and "A/B" both need a root A with a child B. If
// one root A lacks B, the next root of that name is tried. Only a bare name such as "B" is then
// looked for at any depth.
GameObject* GameObject::Find(std::string_view path) {
  World& world = World::Current();
  bool fromRoot = !path.empty() && path.front() == '/';
  if (fromRoot) path.remove_prefix(1);
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (GameObject* root : world.roots()) {
    if (root->isDestroying() || root->name != first || !root->activeSelf()) continue;
    if (rest.empty()) return root;
    // Every object on the path must be active.
    Transform* node = root->transform();
    std::string_view remaining = rest;
    while (node && !remaining.empty()) {
      size_t s = remaining.find('/');
      // Passing one name at a time lets each step be checked for activity, which Transform::Find
      // itself does not do.
      Transform* next = node->Find(remaining.substr(0, s));
      node = next && next->gameObject()->activeSelf() ? next : nullptr;
      remaining = s == std::string_view::npos ? std::string_view{} : remaining.substr(s + 1);
    }
    if (node) return node->gameObject();
  }
  if (!fromRoot && slash == std::string_view::npos)
    for (GameObject* root : world.roots())
      if (GameObject* found = FindAnywhere(root->transform(), path)) return found;
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  auto all = FindGameObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (GameObject* root : World::Current().roots()) CollectTagged(root->transform(), tag, out);
  return out;
}

void Destroy(Object* object, float delay) {
  if (object) World::Current().ScheduleDestroy(object, delay);
}

// The mark goes on the root even when a child is passed; that case also logs a warning.
void DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  Transform* root = object->transform()->root();
  if (root != object->transform()) Log::Warning("DontDestroyOnLoad only works for root objects: " + object->name);
  root->gameObject()->persistent_ = true;
}

const TypeInfo* TypeInfoFor(const std::type_info& type) { return Registry::Get().Find(type); }

}  // namespace engine
