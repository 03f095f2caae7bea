/*
 * Moves its own object toward a target on each physics step, then runs a callback and destroys the
 * object. Until Init is called, the steps do nothing.
 */
#include "items/FlytoPerson.h"

#include "engine/World.h"

TB_REGISTER_COMPONENT(FlytoPerson)

namespace {
constexpr float kArrived = 0.1f;
}

void FlytoPerson::Init(engine::GameObject* target, float speed, std::function<void()> callback) {
  _target = target;
  _speed = speed;
  _endCallback = std::move(callback);
  _start = true;
}

void FlytoPerson::FixedUpdate() {
  if (!_start) return;
  engine::GameObject* target = _target.get();
  // A target that disappears in flight ends it without the callback.
  if (!target) {
    _start = false;
    engine::Destroy(gameObject());
    return;
  }
  engine::Vector3 d = target->transform()->position() - transform()->position();
  transform()->SetPosition(transform()->position() + d.normalized() * (engine::Time::deltaTime() * _speed));
  // Distance is measured after the move: at speed 4, a 0.02 s step covers 0.08 units.
  if ((target->transform()->position() - transform()->position()).magnitude() >= kArrived) return;
  _start = false;
  if (auto callback = std::move(_endCallback)) callback();
  engine::Destroy(gameObject());
}
