/*
 * Draws the UI canvases with OpenGL as textured or flat rectangles, later ones covering earlier
 * ones without a depth test. For each root canvas, Gather flattens the object tree into a list in
 * drawing order; Draw walks it, sending images and texts through Quad and runs of 3D models to the
 * shared SceneRenderer. Quad relies on the state BeginQuads sets, so that has to run again after
 * each model run. Sprite textures and fonts are kept as long as the renderer, text textures only
 * while they keep being drawn.
 */
#include "gl/Ui.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/World.h"

namespace tb::app::gl {
namespace {

using engine::Color;
using engine::Rect;

// One rectangle per draw: corners from the vertex id, placed by uniforms.
const char* const kVertex = R"(#version 330 core
uniform vec4 uRect;    // x, y, width, height in pixels, origin bottom left
uniform vec2 uScreen;  // viewport size in pixels
uniform float uU1;     // right edge of the texture read (fill amount)
out vec2 vUv;
out vec2 vPixel;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  vUv = vec2(corner.x * uU1, 1.0 - corner.y);  // textures are stored top row first
  vPixel = corner * uRect.zw;
  gl_Position = vec4((uRect.xy + vPixel) / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The border applies only without a texture: pixels nearer than uBorder to any side keep 70% of
// their colour, with alpha unchanged.
const char* const kFragment = R"(#version 330 core
in vec2 vUv;
in vec2 vPixel;
uniform vec4 uRect;
uniform vec4 uColor;
uniform int uTextured;
uniform float uBorder;  // pixels of darker edge on flat rectangles, 0 = none
uniform sampler2D uTexture;
out vec4 oColor;
void main() {
  vec4 c = uColor;
  if (uTextured == 1) {
    c *= texture(uTexture, vUv);
  } else if (uBorder > 0.0) {
    vec2 edge = min(vPixel, uRect.zw - vPixel);
    if (min(edge.x, edge.y) < uBorder) c.rgb *= 0.7;
  }
  oColor = c;
}
)";

const char* const kFontCandidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

Color Times(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

/// The object is the one under the pointer, or holds it.
bool Under(engine::GameObject& go, engine::GameObject* hit) {
  // Climbs from the hit object to the root, so a hit on a button's label also counts for the
  // button. With no hit the loop does not run.
  for (engine::Transform* t = hit ? hit->transform() : nullptr; t; t = t->parent())
    if (t->gameObject() == &go) return true;
  return false;
}

}  // namespace

std::string DefaultFontFile() {
  for (const char* f : kFontCandidates)
    if (SDL_RWops* rw = SDL_RWFromFile(f, "rb")) {
      SDL_RWclose(rw);
      return f;
    }
  return "";
}

UiRenderer::UiRenderer(std::string fontFile) : program_("ui", kVertex, kFragment), fontFile_(std::move(fontFile)) {
  // The shader makes its corners from gl_VertexID and reads no attributes, but a core profile
  // still needs a vertex array bound to draw.
  glGenVertexArrays(1, &vao_);
  if (!TTF_WasInit() && TTF_Init() != 0) engine::Log::Warning(std::string("Window: no text (") + TTF_GetError() + ")");
}

UiRenderer::~UiRenderer() {
  texts_.clear();
  sprites_.clear();
  // Fonts have to be closed while SDL_ttf is still up, hence before TTF_Quit.
  for (auto& [size, font] : fonts_) TTF_CloseFont(font);
  if (TTF_WasInit()) TTF_Quit();
  glDeleteVertexArrays(1, &vao_);
}

void UiRenderer::Quad(Rect r, Color c, const Texture* tex, float u1, float border) {
  // Color only serves to carry four floats into a vec4 here.
  program_.Set("uRect", Color{r.x, r.y, r.width, r.height});
  program_.Set("uColor", c);
  program_.Set("uU1", u1);
  program_.Set("uBorder", border);
  program_.Set("uTextured", tex ? 1 : 0);
  if (tex) tex->Bind(0);
  // Blending reads the framebuffer back: only what lets something show through needs it.
  if (c.a >= 0.999f && (!tex || tex->opaque())) glDisable(GL_BLEND);
  else glEnable(GL_BLEND);
  // Vertex ids 0 to 3 give the corners (0,0), (1,0), (0,1), (1,1), which a strip joins into two
  // triangles.
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void UiRenderer::Draw(int width, int height, const PointerState& pointer, SceneRenderer& models) {
  if (!program_.valid()) return;
  width_ = width;
  height_ = height;
  ++frame_;
  inked_.clear();
  // One raycast serves all canvases of the frame; each image then checks whether the hit lies in
  // its own subtree.
  engine::GameObject* hit = engine::World::Current().events().Raycast(pointer.position);
  for (engine::Canvas* canvas : engine::UI::RootCanvases()) {
    float scale = canvas->scaleFactor();
    std::vector<Item> items;
    Gather(*canvas, *canvas->gameObject(), items);
    BeginQuads();
    // The body advances i itself: by one for a graphic, by the whole run for models.
    for (size_t i = 0; i < items.size();) {
      if (!items[i].model) {
        engine::Graphic* g = items[i++].graphic;
        engine::RectTransform* rt = g->rectTransform();
        if (!rt) continue;
        Rect r = rt->GetScreenRect();
        if (auto* img = dynamic_cast<engine::Image*>(g)) {
          bool hovered = Under(*img->gameObject(), hit);
          DrawImage(*img, r, hovered, hovered && pointer.down);
        } else if (auto* text = dynamic_cast<engine::Text*>(g)) {
          DrawText(*text, r, scale);
        }
        continue;
      }
      // A run of models side by side in the drawing order goes in one draw.
      for (; i < items.size() && items[i].model; ++i) models.Collect(*items[i].model, &items[i].base, -1, false);
      DrawModelRun(models);
      // The model draw uses its own program and state, so the quad state is set again before the
      // next graphic.
      BeginQuads();
    }
  }
  glDisable(GL_BLEND);
  Forget();
}

void UiRenderer::DrawImage(engine::Image& img, Rect r, bool hovered, bool pressed) {
  const engine::Sprite* sprite = img.sprite();
  const Texture* tex = sprite ? SpriteTexture(*sprite) : nullptr;
  // A sprite's own image replaces its flat catalogue colour; the image's colour tints either.
  Color c = tex ? img.color : img.drawColor();
  if (auto* button = img.GetComponent<engine::Button>()) {
    // Disabled wins over pressed, and pressed over hovered. Channels from 0 to 1 are squeezed into
    // 0.2 to 0.75, so white turns to 0.75 grey and black to 0.2.
    if (!button->IsInteractable()) c = Color{c.r * 0.55f + 0.2f, c.g * 0.55f + 0.2f, c.b * 0.55f + 0.2f, c.a * 0.8f};
    else if (pressed) c = Times(c, 0.78f);
    else if (hovered) c = Times(c, 1.1f);
  }
  // Fits the texture's proportions inside r and centres it: a square texture in a 100 x 50
  // rectangle gives want 1 against 2, so it becomes 50 wide and moves 25 right. The height tests
  // prevent divisions by zero.
  if (tex && img.preserveAspect && tex->height() > 0 && r.height > 0) {
    float want = static_cast<float>(tex->width()) / tex->height();
    if (r.width / r.height > want) {
      float w = r.height * want;
      r = {r.x + (r.width - w) / 2, r.y, w, r.height};
    } else {
      float h = r.width / want;
      r = {r.x, r.y + (r.height - h) / 2, r.width, h};
    }
  }
  // The same fraction cuts the width and the texture read, so a partly filled image is cropped
  // from the right, not squeezed: 0.5 shows the left half at its normal scale.
  float fill = engine::Clamp01(img.fillAmount);
  Rect shown{r.x, r.y, r.width * fill, r.height};
  bool control = img.GetComponent<engine::Selectable>() != nullptr;
  Quad(shown, c, tex, fill, !tex && control ? std::max(2.0f, std::min(r.width, r.height) * 0.06f) : 0);
  DrawControlState(*img.gameObject(), r, c);
}

void UiRenderer::DrawControlState(engine::GameObject& go, Rect r, Color base) {
  if (auto* slider = go.GetComponent<engine::Slider>()) {
    // The filled part of the track and a handle at the value.
    float v = slider->normalizedValue();
    // For a 300 x 20 slider at 0.5 the inset is 5, the filled part 145 x 10, and the handle a 24
    // pixel square centred at x + 150, standing out 2 pixels above and below.
    float inset = r.height * 0.25f;
    Rect track{r.x + inset, r.y + inset, (r.width - 2 * inset) * v, r.height - 2 * inset};
    Quad(track, Color{1, 1, 1, 0.55f * base.a}, nullptr);
    float hs = r.height * 1.2f;
    Rect handle{r.x + inset + (r.width - 2 * inset) * v - hs / 2, r.y + (r.height - hs) / 2, hs, hs};
    Quad(handle, Color{0.97f, 0.97f, 0.97f, base.a}, nullptr, 1, std::max(2.0f, hs * 0.12f));
  } else if (auto* toggle = go.GetComponent<engine::Toggle>()) {
    if (toggle->graphic) return;  // the toggle's own graphic shows its state
    float s = std::min(r.width, r.height);
    if (toggle->isOn) {
      Rect mark{r.x + (r.width - s * 0.55f) / 2, r.y + (r.height - s * 0.55f) / 2, s * 0.55f, s * 0.55f};
      Quad(mark, Color{1, 1, 1, 0.95f * base.a}, nullptr, 1, std::max(2.0f, s * 0.06f));
    } else {
      // Off is shown by a dark veil over the whole control, on by the centred mark above.
      Quad(r, Color{0, 0, 0, 0.45f * base.a}, nullptr);
    }
  }
}

void UiRenderer::DrawText(engine::Text& text, Rect r, float scale) {
  if (text.text.empty()) return;
  int pixels = std::max(4, static_cast<int>(std::lround(text.fontSize * scale)));
  const std::string& a = text.alignment;
  // SDL_ttf takes a wrap width of 0 as "break at newlines only", so a rectangle under one pixel
  // wide still passes 1.
  int wrap = std::max(1, static_cast<int>(r.width));
  const Texture* tex = TextTexture(text.text, pixels, wrap, a);
  if (!tex) return;
  float w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
  // Alignment is matched by substring, and whatever names no side is centred. A 100 wide text in a
  // 300 wide rectangle at x = 10 starts at 10 for Left, 210 for Right and 110 otherwise.
  float x = a.find("Left") != std::string::npos ? r.x : a.find("Right") != std::string::npos ? r.x + r.width - w : r.x + (r.width - w) / 2;
  float y = a.find("Upper") != std::string::npos ? r.y + r.height - h : a.find("Lower") != std::string::npos ? r.y : r.y + (r.height - h) / 2;
  // Whole pixel positions with the texture's own size map each texel to one pixel, which keeps the
  // glyphs sharp.
  inked_[&text] = {std::round(x), std::round(y), w, h};
  Quad(inked_[&text], text.color, tex);
}

void UiRenderer::BeginQuads() {
  program_.Use();
  glBindVertexArray(vao_);
  program_.Set("uScreen", engine::Vector2{static_cast<float>(width_), static_cast<float>(height_)});
  program_.Set("uTexture", 0);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that the target's coverage builds up: half transparent over
  // opaque gives 0.5 + 1 * 0.5 = 1, where the colour factors would leave 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
}

void UiRenderer::DrawModelRun(SceneRenderer& models) {
  // Canvas pixels as world units, seen straight on; +z goes into the screen.
  engine::Matrix4 ortho;
  // Together with the -1 offsets this maps x from 0..width_ to -1..1, and y likewise; z from -5000
  // to 5000 fills the depth range.
  ortho.at(0, 0) = 2.0f / width_;
  ortho.at(1, 1) = 2.0f / height_;
  ortho.at(2, 2) = 1.0f / 5000;
  ortho.at(0, 3) = -1;
  ortho.at(1, 3) = -1;
  // Without this, models of an earlier run could hide parts of this one, although it comes later
  // in the drawing order.
  glClear(GL_DEPTH_BUFFER_BIT);
  // The eye sits far in front of the canvas centre, so view directions are almost parallel across
  // the screen.
  models.Draw(ortho, {width_ * 0.5f, height_ * 0.5f, -1e5f});
}

void UiRenderer::Gather(engine::Canvas& canvas, engine::GameObject& go, std::vector<Item>& items) {
  if (!go.activeInHierarchy()) return;
  for (engine::Graphic* g : go.GetComponents<engine::Graphic>())
    if (g->isActiveAndEnabled()) items.push_back({g, nullptr, {}});
  engine::Transform* t = go.transform();
  auto* rt = go.GetComponent<engine::RectTransform>();
  for (int i = 0; i < t->childCount(); ++i) {
    engine::GameObject& child = *t->GetChild(i)->gameObject();
    // Such a child goes to the scene renderer with its whole subtree, so Gather does not descend
    // into it.
    if (rt && !child.GetComponent<engine::RectTransform>()) {
      // The check at the top of Gather is not reached for models, so inactive ones are skipped
      // here.
      if (!child.activeInHierarchy()) continue;
      // A 3D model under a UI element: placed at the element's pivot, in screen pixels.
      Rect r = rt->GetScreenRect();
      engine::Vector2 pivot = rt->pivot;
      float s = canvas.scaleFactor();
      engine::Vector3 ls = t->lossyScale();
      // The base is the placement of the parent element, not of the child: a 200 wide element at x
      // = 100 with pivot 0.5 puts it at x = 200. Scale is multiplied by the canvas factor to turn
      // canvas units into pixels.
      items.push_back({nullptr, &child,
                       engine::Matrix4::TRS({r.x + r.width * pivot.x, r.y + r.height * pivot.y, 0}, t->rotation(),
                                            {ls.x * s, ls.y * s, ls.z * s})});
    } else {
      Gather(canvas, child, items);
    }
  }
}

const Texture* UiRenderer::SpriteTexture(const engine::Sprite& sprite) {
  // The name alone is the key, so sprites sharing a name share the texture loaded first.
  auto found = sprites_.find(sprite.name);
  if (found != sprites_.end()) return found->second.get();
  std::string file = engine::Application::contentPath() + "/Resources/" + (sprite.texture.empty() ? sprite.name + ".png" : sprite.texture);
  int w = 0, h = 0, n = 0;
  std::unique_ptr<Texture> tex;
  // The 4 makes stb_image deliver RGBA whatever the file holds; n receives the file's own channel
  // count.
  if (unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &n, 4)) {
    tex = std::make_unique<Texture>(w, h, pixels);
    stbi_image_free(pixels);
  }
  // A failed load is stored as null too, so the file is not tried again every frame.
  return (sprites_[sprite.name] = std::move(tex)).get();
}

TTF_Font* UiRenderer::Font(int pixels) {
  auto found = fonts_.find(pixels);
  if (found != fonts_.end()) return found->second;
  TTF_Font* font = fontFile_.empty() ? nullptr : TTF_OpenFont(fontFile_.c_str(), pixels);
  if (!font && !fontMissingLogged_) {
    engine::Log::Warning("Window: no font (" + (fontFile_.empty() ? std::string("none found") : fontFile_ + ": " + TTF_GetError()) +
                         "), texts are not drawn");
    fontMissingLogged_ = true;
  }
  // Null is stored as well, so a size that failed to open is not retried.
  return fonts_[pixels] = font;
}

const Texture* UiRenderer::TextTexture(const std::string& text, int pixels, int wrap, const std::string& alignment) {
  int align = alignment.find("Left") != std::string::npos ? TTF_WRAPPED_ALIGN_LEFT
              : alignment.find("Right") != std::string::npos ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_CENTER;
  // Colour is left out of the key because the text is rendered white and tinted in Quad; a colour
  // change reuses the texture.
  auto key = std::make_tuple(text, pixels, wrap, align);
  auto found = texts_.find(key);
  if (found != texts_.end()) {
    found->second.lastFrame = frame_;
    return found->second.texture.get();
  }
  // The entry exists before rendering is tried, so a failure leaves a null texture that later
  // calls return without another attempt while the text stays in use.
  Cached& entry = texts_[key];
  entry.lastFrame = frame_;
  TTF_Font* font = Font(pixels);
  if (!font) return nullptr;
  // Alignment is a setting of the font, which all texts of this size share, so it is set before
  // each rendering.
  TTF_SetFontWrappedAlign(font, align);
  SDL_Surface* drawn = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrap));
  if (!drawn) return nullptr;
  // On little-endian machines this format lies in memory as R, G, B, A bytes.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(drawn);
  if (!rgba) return nullptr;
  // Rows of the converted surface may be padded; the texture wants them packed.
  std::vector<unsigned char> packed(static_cast<size_t>(rgba->w) * rgba->h * 4);
  for (int y = 0; y < rgba->h; ++y)
    std::copy_n(static_cast<unsigned char*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch, rgba->w * 4,
                packed.data() + static_cast<size_t>(y) * rgba->w * 4);
  entry.texture = std::make_unique<Texture>(rgba->w, rgba->h, packed.data());
  SDL_FreeSurface(rgba);
  return entry.texture.get();
}

// Runs at the end of Draw, after this frame's texts have been stamped: one last drawn in frame 100
// survives frame 220 and goes in frame 221.
void UiRenderer::Forget() {
  // Texts not drawn for two seconds' worth of frames (a clock's old values) are dropped.
  std::erase_if(texts_, [&](const auto& e) { return frame_ - e.second.lastFrame > 120; });
}

}  // namespace tb::app::gl
