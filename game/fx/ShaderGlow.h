#pragma once
// The glowing outline of a character's body: while enabled, every enabled renderer of the body
// and its children glows (the renderer's `glow`, drawn by the window); disabling takes the glow
// off again. The renderers here are single primitives, so there are no sub-meshes to split.
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"

namespace engine {
class MeshRenderer;
}

class ShaderGlow : public engine::Component {
 public:
  enum class allowedModes { onMouseEnter, alwaysOn, userCallFunctions };
  /// Glow strength a lit renderer carries (the renderer's `glow`).
  static constexpr float kLit = 1;

  void OnEnable() override;
  void OnDisable() override;
  static void Reflect(engine::TypeBuilder<ShaderGlow>& t);

  allowedModes glowMode = allowedModes::alwaysOn;
  bool flashing = false;
  float flashSpeed = 1;
  bool scaleGlow = true;
  engine::Color glowColor{0, 1, 0, 1};
  float clipGlow = 0.04f;
  float maxGlow = 0.25f;
  float lastGlow = 0;
  float lastOpacity = 0;
  engine::Color lastColor = engine::Color::white();
  float clipDistance = 1;
  float maxDistance = 10;
  bool highlighted = false;
  float flashPosition = 1;
  bool flashDirectionUp = true;

 private:
  /// The renderers lit by OnEnable with the glow each had before.
  std::vector<std::pair<engine::Ref<engine::MeshRenderer>, float>> _lit;
};
