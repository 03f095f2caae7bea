#pragma once
// The water gun: follows its user for `_effectTime` and slows every other character its spray
// (a child carrying ShuiqiangOnTrigger) touches.
#include "engine/Registry.h"
#include "items/ItemScript.h"

class Shuiqiang : public ItemScript {
 public:
  /// The spray touched `person` (not the owner).
  void AddPerson(Person* person);

  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<Shuiqiang>& t);

  float _speedSlow = -0.2f;
  float _slowTime = 1;
  float _effectTime = 2;
  float _curTime = 0;
  engine::TemplateRef _castEffect;
  engine::Ref<engine::GameObject> _cast;
};
