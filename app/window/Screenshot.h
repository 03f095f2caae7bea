#pragma once
// Screenshots: the drawable as a PNG, and beside it FILE.json, a small account of what the
// image shows where (the scene, the letterboxed view, each character body's screen point and
// colour, the rectangles of the buttons, texts and sprite images, where each text's letters were
// drawn, the images drawn without a picture and the arena's extent on screen), so a reader can
// check pixels.
#include <map>
#include <string>
#include <vector>

#include "gl/Renderer.h"

namespace tb::app {

/// Writes `rgba` (top row first) as the PNG `file` and its account `file`.json; logs
/// "Screenshot written FILE" or why it failed. Answers success.
/// `inked`: where the last frame drew each text (the UI renderer's account).
bool WriteScreenshot(const std::string& file, const std::vector<unsigned char>& rgba, int width, int height, gl::Viewport view,
                     const std::map<const engine::Text*, engine::Rect>& inked);

}  // namespace tb::app
