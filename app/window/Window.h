#pragma once
// The window front end: an SDL2 window with an OpenGL 3.3 core context that draws the scene
// through its cameras and the UI model, plays the audio sources, turns mouse, touch and keys
// into the pointer events of the joystick and buttons, and writes screenshots on request.
#include <functional>
#include <string>
#include <vector>

#include "engine/World.h"

namespace tb::app {

/// A screenshot to take: `seconds` of real time after the program started, after the scene
/// named `scene` was last loaded, or after the first log line that holds `logText`.
struct ScreenshotRequest {
  std::string file;
  std::string scene;    ///< empty: not after a scene
  std::string logText;  ///< empty: not after a log line
  double seconds = 0;
};

/// Parses a moment "SECONDS", "SCENE+SECONDS" or "log:TEXT+SECONDS" into `out`; false when it
/// is none of them.
bool ParseScreenshotMoment(const std::string& text, ScreenshotRequest& out);

/// The keys of a replay: Space, + and -, left and right, Tab.
enum class ReplayKey { Pause, Faster, Slower, Back, Forward, Follow };

struct WindowOptions {
  int width = 0, height = 0;  ///< 0: the largest 16:9 window that fits the display
  std::vector<ScreenshotRequest> screenshots;
  /// Called after each frame is drawn with its pixels (RGBA, top row first), when set.
  std::function<void(const std::vector<unsigned char>& rgba, int width, int height)> framePixels;
  /// Set in a replay: takes its keys (the arrows then seek rather than steer).
  std::function<void(ReplayKey)> replayKeys;
};

/// Runs `world` in a window until `keepRunning` answers false, the world asks to quit or the
/// window is closed; answers true then. Answers false at once, with a log line, when no display
/// can be opened (the caller then runs headless). Installs and removes the world's renderer.
/// `untaken`, when given, receives the screenshots whose moment never came.
bool RunWindow(engine::World& world, const std::function<bool()>& keepRunning, const WindowOptions& options = {},
               std::vector<ScreenshotRequest>* untaken = nullptr);

}  // namespace tb::app
