#pragma once
// On the fight camera: switches on the outline of the objects on the layer "OUTLINE", which the
// window renderer composes over the scene.
#include "engine/GameObject.h"
#include "engine/Registry.h"

namespace engine {
class Camera;
}

class FightSceneCamera : public engine::Component {
 public:
  /// The camera this component sits on, taken before the first frame.
  engine::Ref<engine::Camera> AttachedCamera;
  void Start() override;
  void OnDisable() override;
  static void Reflect(engine::TypeBuilder<FightSceneCamera>& t);
};
