#pragma once
// A coin flying to a character; destroys its own object on arrival.
#include <functional>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class FlytoPerson : public engine::Component {
 public:
  /// Flies toward `target` at `speed` units per second; `callback` on arrival (closer than 0.1).
  void Init(engine::GameObject* target, float speed, std::function<void()> callback);
  void FixedUpdate() override;
  static void Reflect(engine::TypeBuilder<FlytoPerson>&) {}

  engine::Ref<engine::GameObject> _target;
  float _speed = 4;
  bool _start = false;
  std::function<void()> _endCallback;
};
