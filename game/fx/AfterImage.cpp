/*
 * Leaves a fading-style trail by collecting the object's skinned renderers once, then copying them
 * on a timer. Update drives Snapshot, which adds one group of copies at the back of a list and
 * drops the oldest groups from its front. The copies are separate scene objects, so this component
 * has to destroy them itself.
 */
#include "fx/AfterImage.h"

#include "engine/World.h"

void AfterImage::Reflect(engine::TypeBuilder<AfterImage>& t) {
  t.Field("num", &AfterImage::num).Field("max", &AfterImage::max).Field("interval", &AfterImage::interval);
}
TB_REGISTER_COMPONENT(AfterImage)

namespace {
constexpr size_t kTrimAt = 3;        // groups held before the oldest are dropped
constexpr float kCopyAlpha = 0.45f;  // opacity of a copy's tint
}  // namespace

void AfterImage::Start() {
  _renderList.clear();
  for (engine::SkinnedMeshRenderer* r : gameObject()->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
    _renderList.push_back(r);
}

void AfterImage::Update() {
  // Tested before the frame time is added, and the excess is discarded: at 0.04 s frames and
  // interval 0.1, the sum reaches 0.12 and the fourth frame takes the snapshot, 0.16 s apart.
  if (deltaTime >= interval) {
    Snapshot();
    deltaTime = 0;
  } else {
    deltaTime += engine::Time::deltaTime();
  }
}

void AfterImage::Snapshot() {
  std::vector<engine::Ref<engine::GameObject>> group;
  for (size_t i = 0; i < _renderList.size(); ++i) {
    // Copies stand in the scene on their own: they stay where the object was.
    engine::GameObject* copy = engine::GameObject::Create("meshName_" + std::to_string(num) + "_" + std::to_string(i));
    auto* look = copy->AddComponent<engine::MeshRenderer>();
    look->material = kMaterial;
    if (engine::SkinnedMeshRenderer* r = _renderList[i].get()) {
      engine::Transform* from = r->transform();
      copy->transform()->SetPosition(from->position());
      copy->transform()->SetRotation(from->rotation());
      // The copy has no parent, so the world scale becomes its local scale.
      copy->transform()->SetLocalScale(from->lossyScale());
      look->mesh = r->mesh;
      look->stillPoseOf = r;
      look->size = r->size;
      look->center = r->center;
      look->color = {r->color.r, r->color.g, r->color.b, kCopyAlpha};
    }
    group.push_back(copy);
  }
  _meshGoList.push_back(std::move(group));
  ++num;
  if (_meshGoList.size() >= kTrimAt) {
    // With max 2, a third group gives 3 - 2 = 1 to drop.
    const size_t drop = _meshGoList.size() - static_cast<size_t>(std::max(max, 0));
    for (size_t g = 0; g < drop; ++g)
      for (auto& copy : _meshGoList[g])
        if (copy) engine::Destroy(copy.get());
    _meshGoList.erase(_meshGoList.begin(), _meshGoList.begin() + static_cast<long>(drop));
  }
}

void AfterImage::OnDestroy() {
  for (auto& group : _meshGoList)
    for (auto& copy : group)
      if (copy) engine::Destroy(copy.get());
  _meshGoList.clear();
}
