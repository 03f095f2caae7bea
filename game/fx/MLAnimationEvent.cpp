/*
 * Lets animation clips switch on parts of an effect by name, or the colliders on their own object.
 * ShowGameObject hands over to the shown object by message, which MLAutoAnimation answers by
 * playing its clip.
 */
#include "fx/MLAnimationEvent.h"

#include "engine/Log.h"
#include "engine/Physics.h"

namespace {

engine::GameObject* FindDepthFirst(engine::GameObject& go, const std::string& name) {
  if (go.name == name) return &go;
  // Each child's whole subtree is searched before the next sibling, so with duplicate names the
  // first in this order wins.
  for (int i = 0; i < go.transform()->childCount(); ++i)
    if (engine::GameObject* found = FindDepthFirst(*go.transform()->GetChild(i)->gameObject(), name)) return found;
  return nullptr;
}

}  // namespace

void MLAnimationEvent::ShowGameObject(const std::string& evt) {
  if (evt.empty()) return;
  engine::GameObject* target = FindDepthFirst(*gameObject(), evt);
  if (!target) {
    engine::Log::Warning("请确认要需要显示的游戏对象名字已经填入了!");
    return;
  }
  // Activation comes first, so the object is already switched on when its components get the
  // message.
  target->SetActive(true);
  target->SendMessage("OnAutoAnimationEnable");
}

void MLAnimationEvent::EnableCollider() {
  std::vector<engine::Collider*> colliders = gameObject()->GetComponents<engine::Collider>();
  if (colliders.empty()) {
    engine::Log::Warning("请确认添加组件给游戏对象!游戏对象名称为：" + gameObject()->name);
    return;
  }
  for (engine::Collider* c : colliders) c->SetEnabled(true);
}

void MLAnimationEvent::Reflect(engine::TypeBuilder<MLAnimationEvent>& t) {
  t.Method("ShowGameObject", &MLAnimationEvent::ShowGameObject).Method("EnableCollider", &MLAnimationEvent::EnableCollider);
}
TB_REGISTER_COMPONENT(MLAnimationEvent)
