#include "match/BomManager.h"

TB_REGISTER_COMPONENT(BomManager)

BomManager* BomManager::_instance = nullptr;

void BomManager::Awake() { _instance = this; }
void BomManager::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}
void BomManager::CreateBom(int, float, float, const std::string&) {}
void BomManager::Remove(const std::string&) {}
