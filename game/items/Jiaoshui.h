#pragma once
// The glue: sets the shared glue slow-down and marks the characters standing in it.
#include <deque>
#include <map>
#include <string>

#include "engine/Registry.h"
#include "items/ItemScript.h"

class Jiaoshui : public ItemScript {
 public:
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<Jiaoshui>& t);

  float _stopTime = 1;
  float _glussSpeed = -0.5f;
  float _time = 0;
  engine::TemplateRef _buffEffect;
  /// The effect following each character in the glue, by uid.
  std::map<std::string, std::pair<engine::Ref<Person>, engine::Ref<engine::GameObject>>> _effects;
  /// Effects of characters that left, removed 2 s later, oldest first.
  std::deque<engine::Ref<engine::GameObject>> _leaving;
};
