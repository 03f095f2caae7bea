#include "match/SkillSystem.h"

TB_REGISTER_COMPONENT(SkillSystem)

SkillSystem* SkillSystem::_instance = nullptr;

void SkillSystem::Awake() { _instance = this; }
void SkillSystem::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}
void SkillSystem::UseSkill(Person*, int, const std::string&) {}
engine::GameObject* SkillSystem::GetItem(const std::string& uuid) const {
  auto it = _itemDic.find(uuid);
  return it == _itemDic.end() ? nullptr : it->second.get();
}
void SkillSystem::RemoveItem(const std::string& uuid) { _itemDic.erase(uuid); }
engine::GameObject* SkillSystem::CreateEffect(Person*, const engine::Template*) { return nullptr; }
std::vector<engine::Collider*> SkillSystem::GetRangeObjs(engine::Vector3, int, float) const { return {}; }
void SkillSystem::Spawn(const STUTIMEINFO&) {}
