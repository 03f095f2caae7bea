#pragma once
// Pointer events posted by the window front end or tests, hit-tested against touchable UI
// elements at the start of the next frame.
namespace engine {

class EventSystem {
 public:
  EventSystem();
  ~EventSystem();
  /// Delivers every event posted since the last frame.
  void DispatchPending();
};

}  // namespace engine
