#pragma once
// The effect singleton of the fight scene.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class Effect;

class EffectManager : public engine::Component {
 public:
  /// The live manager, or null.
  static EffectManager* Instance() { return _instance; }
  /// Does nothing: effects undo themselves when their component goes.
  void RemoveEffect(engine::GameObject* obj, Effect* effect);

  void Awake() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<EffectManager>&) {}

 private:
  static EffectManager* _instance;
};
