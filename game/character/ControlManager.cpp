#include "character/ControlManager.h"

#include "character/Person.h"

ControlManager* ControlManager::_instance = nullptr;

engine::Vector2 ControlManager::SnapDirection(float, float) { return {}; }
void ControlManager::SetControl(float, float) {}
void ControlManager::SetCancleControl() {}
void ControlManager::Start() { _instance = this; }
void ControlManager::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}
Person* ControlManager::Self() { return _self.get(); }

TB_REGISTER_COMPONENT(ControlManager)
