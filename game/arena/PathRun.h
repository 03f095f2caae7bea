#pragma once
// The camera's intro flight: moves its object along path points, then calls back once.
#include <any>
#include <functional>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class PathRun : public engine::Component {
 public:
  /// Called with the parameter given to Tween when the flight is over.
  using EndCallback = std::function<void(const std::any& param)>;

  /// Seconds of the flight.
  static constexpr float kTime = 7;
  /// Seconds to finish a turn toward the path.
  static constexpr float kLookTime = 0.6f;

  /// Flies this object through the world positions of `path` (easeInOutSine, facing along the
  /// path) and then calls `endCallback(param)`. The transforms are kept as handles.
  void Tween(const std::vector<engine::Transform*>& path, std::any param, EndCallback endCallback);
  /// The end of the flight (named method; the tween sends it).
  void complete();

  static void Reflect(engine::TypeBuilder<PathRun>& t);

  std::vector<engine::Ref<engine::Transform>> _path;

 private:
  std::any _param;
  EndCallback _endCallback;
};
