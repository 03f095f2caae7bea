#pragma once
// Drawing the scene and the UI model with an SDL renderer. Internal to the window front end.
#include <SDL.h>

namespace tb::app::window {

/// Draws one frame (scene from Camera::main, image effects, UI) into `r` at its output size.
void DrawFrame(SDL_Renderer* r);

}  // namespace tb::app::window
