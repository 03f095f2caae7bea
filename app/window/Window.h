#pragma once
// The window front end: draws the scene from the main camera and the UI model, and turns mouse,
// touch and keys into the engine's pointer events and keyboard stick.
#include <functional>

#include "engine/World.h"

namespace tb::app {

/// Runs `world` in a window until `keepRunning` answers false, the world asks to quit or the
/// window is closed; answers true then. Answers false at once, with a log line, when no display
/// can be opened (the caller then runs headless). Installs and removes the world's renderer.
bool RunWindow(engine::World& world, const std::function<bool()>& keepRunning);

}  // namespace tb::app
