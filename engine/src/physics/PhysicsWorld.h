#pragma once
// The physics world behind the collider and rigid-body components (Bullet). Internal to the
// engine: the World owns one and steps it once per fixed step.
namespace engine {

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  /// Moves bodies by `dt` seconds, then reports trigger enter/exit to both sides' components.
  void Step(float dt);
};

}  // namespace engine
