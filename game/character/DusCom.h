#pragma once
// Flies a blown-away character along a fixed arc, one point per frame.
#include <array>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class DusCom : public engine::Component {
 public:
  /// Heights of the arc, world units, one per frame.
  static constexpr std::array<float, 45> _heightArray = {
      1.0f,  1.11f,  1.2f,  1.29f, 1.37f, 1.44f, 1.5f,   1.58f, 1.64f, 1.74f,  1.83f, 1.9f,   1.95f, 1.965f, 1.98f,
      1.99f, 1.995f, 2.0f,  2.0f,  2.0f,  2.0f,  1.995f, 1.99f, 1.99f, 1.98f,  1.965f, 1.95f, 1.9f, 1.83f, 1.74f,
      1.64f, 1.58f,  1.5f,  1.44f, 1.37f, 1.29f, 1.2f,   1.11f, 1.0f,  0.86f,  0.74f, 0.6f,   0.42f, 0.2f,  0.0f};

  /// Starts the flight: `distance` world units along `direction` over 45 frames.
  void StartDus(float distance, engine::Vector3 direction);

  /// One frame of the flight: horizontal step by `_perlen`, height from the arc (absolute).
  void Update() override;

  static void Reflect(engine::TypeBuilder<DusCom>&) {}

  int _index = 0;
  engine::Vector3 _perlen{};  ///< horizontal step per frame, world units
};
