#pragma once
// The UI model on top of the scene: images (sprites as textures, flat colours otherwise),
// texts through SDL2_ttf in their size and alignment, the states of buttons, sliders and
// toggles, and the 3D models that hang under canvas elements (the lobby's stands, the end
// screen's podium) drawn in canvas space. Screen pixels, origin at the bottom left.
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/Math.h"
#include "engine/UI.h"
#include "gl/Gl.h"
#include "gl/Scene.h"

typedef struct _TTF_Font TTF_Font;

namespace tb::app::gl {

/// Where the pointer is and whether it is pressed, for the hover and pressed looks.
struct PointerState {
  engine::Vector2 position{-1, -1};
  bool down = false;
};

/// The Debian DejaVu font when it is installed, else "".
std::string DefaultFontFile();

class UiRenderer {
 public:
  /// `fontFile` is a TrueType font; without one texts are not drawn (logged once).
  explicit UiRenderer(std::string fontFile);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  /// Draws every root canvas into the bound framebuffer, whose viewport is `width` x `height`.
  void Draw(int width, int height, const PointerState& pointer, SceneRenderer& models);
  /// Where each text of the last frame was drawn (screen pixels, origin bottom left); the
  /// entries are valid until the next Draw.
  const std::map<const engine::Text*, engine::Rect>& drawnTexts() const { return inked_; }

 private:
  struct Cached {
    std::unique_ptr<Texture> texture;
    int lastFrame = 0;
  };
  void Quad(engine::Rect r, engine::Color c, const Texture* tex, float u1 = 1, float border = 0);
  void DrawImage(engine::Image& img, engine::Rect r, bool hovered, bool pressed);
  void DrawText(engine::Text& text, engine::Rect r, float scale);
  void DrawControlState(engine::GameObject& go, engine::Rect r, engine::Color base);
  /// One thing a canvas draws: a graphic, or a 3D model placed under a UI element.
  struct Item {
    engine::Graphic* graphic = nullptr;
    engine::GameObject* model = nullptr;
    engine::Matrix4 base;  ///< the model's placement in screen pixels
  };
  /// What `go` and its children draw, in drawing order: parents first, then children in sibling
  /// order, a model at its place among its element's children (so what comes later covers it).
  void Gather(engine::Canvas& canvas, engine::GameObject& go, std::vector<Item>& items);
  void BeginQuads();
  /// Draws the models collected into `models` over what is drawn so far.
  void DrawModelRun(SceneRenderer& models);
  const Texture* SpriteTexture(const engine::Sprite& sprite);
  const Texture* TextTexture(const std::string& text, int pixels, int wrap, const std::string& alignment);
  TTF_Font* Font(int pixels);
  void Forget();

  Program program_;
  GLuint vao_ = 0;
  std::string fontFile_;
  bool fontMissingLogged_ = false;
  int width_ = 0, height_ = 0, frame_ = 0;
  std::map<int, TTF_Font*> fonts_;
  std::map<const engine::Text*, engine::Rect> inked_;
  std::map<std::string, std::unique_ptr<Texture>> sprites_;  // null: the sprite has no image
  std::map<std::tuple<std::string, int, int, int>, Cached> texts_;
};

}  // namespace tb::app::gl
