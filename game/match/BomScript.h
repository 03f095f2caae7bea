#pragma once
// One flying bomb of a salvo: flies along its launch direction in one of four patterns and
// takes out the first character this client drives that it touches.
#include <functional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Registry.h"

class BomScript : public engine::Component {
 public:
  /// Launches the bomb: `speed` units per second for `dis` units in pattern `style` ("1" to
  /// "4"); `fun` is called when the bomb ends (it destroys the salvo).
  void Fly(float speed, float dis, const std::string& style, std::function<void()> fun);

  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<BomScript>&) {}

  bool _fly = false;
  float _speed = 0;
  float _dis = 0;
  std::string _style;
  std::function<void()> _endCallback;
  engine::Vector3 _forword{};
  int _index = 0;
  engine::Vector3 _oldPos{};

 private:
  void End();
  void SetShown(bool shown);
};
