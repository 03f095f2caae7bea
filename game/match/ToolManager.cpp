#include "match/ToolManager.h"

#include "items/BoxTouch.h"

TB_REGISTER_COMPONENT(ToolManager)

ToolManager* ToolManager::_instance = nullptr;

void ToolManager::Reflect(engine::TypeBuilder<ToolManager>& t) {
  t.Field("_boxPrefab", &ToolManager::_boxPrefab)
      .Field("_goldPrefabs", &ToolManager::_goldPrefabs)
      .Field("_showPrefabs", &ToolManager::_showPrefabs);
}

void ToolManager::Awake() { _instance = this; }
void ToolManager::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

int ToolManager::GoldKey(engine::Vector3 pos) { return static_cast<int>(pos.z) + 10000 * static_cast<int>(pos.x); }

int ToolManager::SetLogicGold(engine::Vector3 pos, int, const std::string&) { return GoldKey(pos); }
void ToolManager::AddGold(int posi, engine::GameObject* goldObj) { _goldDic[posi].push_back(goldObj); }
std::vector<engine::GameObject*> ToolManager::GetGold(int) const { return {}; }
int ToolManager::RemoveGold(int) { return 0; }
void ToolManager::Refresh(const std::vector<int>&) {}
void ToolManager::RemoveItem(int) {}
void ToolManager::RemoveTool(int posId) { RemoveItem(posId); }
void ToolManager::RemoveTool(const std::string&) {}
void ToolManager::RemovePrefab(engine::GameObject* obj) {
  if (obj) engine::Destroy(obj);
}
void ToolManager::Clear() {
  _boxDic.clear();
  _goldDic.clear();
}
void ToolManager::ThrowFlight(engine::GameObject*, engine::Vector3, engine::Vector3) {}
