#pragma once
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/UI.h"

/// A UI graphic of one quad through four corner points (canvas units relative to the pivot),
/// drawn in the graphic's colour with UV (0, 0), (0, 1), (1, 1), (1, 0) in corner order.
class SimpleGraphic : public engine::Graphic {
 public:
  static void Reflect(engine::TypeBuilder<SimpleGraphic>& t);
  /// The UV of corner `i` (0..3).
  static engine::Vector2 UV(int i);
  std::vector<engine::Vector2> corners;
};
