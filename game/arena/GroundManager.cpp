#include "arena/GroundManager.h"

using engine::Transform;
using engine::Vector3;

GroundManager* GroundManager::_instance = nullptr;

void GroundManager::Awake() { _instance = this; }
void GroundManager::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}
void GroundManager::Reflect(engine::TypeBuilder<GroundManager>&) {}
TB_REGISTER_COMPONENT(GroundManager)

void GroundManager::InitGround(const std::string& prefabName) { _groundName = prefabName; }
Vector3 GroundManager::GetPos(int) const { return {}; }
Vector3 GroundManager::GetMPos(const std::string&) const { return {}; }
bool GroundManager::HasMPos(const std::string&) const { return false; }
Vector3 GroundManager::GetItemPos(int index) const {
  return index >= 0 && index < static_cast<int>(_refreshPosList.size()) ? _refreshPosList[index] : kNoItemPos;
}
std::vector<Transform*> GroundManager::GetPosList(const std::string&) const { return {}; }
int GroundManager::GetIndexFromName(const std::string& name) const {
  auto it = _indexNameDic.find(name);
  return it == _indexNameDic.end() ? -1 : it->second;
}
void GroundManager::InitTypeSign() {}
TouchFish* GroundManager::GetTouchSign(const std::string&) const { return nullptr; }
void GroundManager::AddSign(TouchFish*) {}
bool GroundManager::RemoveSign(const std::string&) { return false; }
bool GroundManager::CheckPoint(Vector3, Vector3& re) {
  re = {};
  return false;
}
void GroundManager::Clear() {}
void GroundManager::ChangeGround(const std::string&, const std::string&, int, const GroundParams&) {}
void GroundManager::MoveGround(const std::string&, float, int, float, const std::vector<std::string>&, int) {}
void GroundManager::ChangeOnGround(Person*, const std::string&, const std::string&) {}
std::vector<Vector3> GroundManager::GetRelifeNearPos(Vector3, int, float) const { return {}; }
bool GroundManager::IndexTiles() { return false; }
void GroundManager::SetSky() {}
void GroundManager::StartIntro() {}
Transform* GroundManager::Marker(const std::string&) const { return nullptr; }
