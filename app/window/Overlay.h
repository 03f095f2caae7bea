#pragma once
// The diagnostics overlay (F3): frame rate and the frame's split into update, physics and
// drawing, the round trip to the server, relay records per second, records dropped as stale or
// late, and for each remote character the age of its last record and how far from it it is
// drawn. It reads the engine's counters only, and shows itself as a canvas of the UI model on
// top of everything, drawn (and seen in screenshots) like the game's own texts.
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/GameObject.h"

namespace engine {
class Text;
}

namespace tb::app {

class Overlay {
 public:
  /// Shows it, or hides it when it is shown.
  void Toggle();
  /// Refreshes the figures (once per frame, before the frame is drawn).
  void Update();

 private:
  void Create();
  /// The overlay's lines for the counters as they are now; `seconds` since the last call.
  std::string Lines(double seconds);

  bool shown_ = false;
  engine::Ref<engine::GameObject> root_;
  engine::Ref<engine::Text> text_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  int lastFrames_ = 0;
  std::uint64_t lastSent_ = 0, lastReceived_ = 0;
  double fps_ = 0, sentPerSecond_ = 0, receivedPerSecond_ = 0;
};

}  // namespace tb::app
