#pragma once
// The glove: follows its user for a moment and blows away every other character it strikes,
// each once. Only one glove is out at a time.
#include <string>
#include <vector>

#include "engine/Registry.h"
#include "items/ItemScript.h"

class Shoutao : public ItemScript {
 public:
  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<Shoutao>& t);

  float _moveTime = 1;
  float _stopTime = 1;
  float _blowDistance = 2;
  float _time = 0;
  engine::TemplateRef _hitEffect;
  std::vector<std::string> _touchList;
};
