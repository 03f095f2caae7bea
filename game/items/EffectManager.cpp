/*
 * Publishes the live manager in Awake and withdraws it in OnDestroy.
 */
#include "items/EffectManager.h"
TB_REGISTER_COMPONENT(EffectManager)
EffectManager* EffectManager::_instance = nullptr;
void EffectManager::Awake() { _instance = this; }
void EffectManager::OnDestroy() {
  // An older manager going away must not clear a newer one's pointer.
  if (_instance == this) _instance = nullptr;
}
void EffectManager::RemoveEffect(engine::GameObject*, Effect*) {}
