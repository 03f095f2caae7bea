#pragma once
// Screenshots: the drawable as a PNG, and beside it FILE.json, a small account of what the
// image shows where (the scene, the letterboxed view, each character body's screen point and
// colour, the rectangles of the buttons, texts and sprite images), so a reader can check pixels.
#include <string>
#include <vector>

#include "gl/Renderer.h"

namespace tb::app {

/// Writes `rgba` (top row first) as the PNG `file` and its account `file`.json; logs
/// "Screenshot written FILE" or why it failed. Answers success.
bool WriteScreenshot(const std::string& file, const std::vector<unsigned char>& rgba, int width, int height, gl::Viewport view);

}  // namespace tb::app
