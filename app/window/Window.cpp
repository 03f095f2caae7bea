#include "Window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "Draw.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/UI.h"

namespace tb::app {
namespace {

// Touch fingers take pointer ids from here on; the mouse is pointer 0.
constexpr int kFirstFingerPointer = 1;

class Front {
 public:
  Front(engine::World& world, SDL_Window* window, SDL_Renderer* renderer)
      : world_(world), window_(window), renderer_(renderer) {
    SyncScreen();
  }

  /// Handles every waiting SDL event; false once the window is closed.
  bool Pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SyncScreen();
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          // Touches arrive as finger events as well; their mouse copies are dropped.
          if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
          if (e.type == SDL_MOUSEBUTTONDOWN) events().PostPointerDown(FromWindow(e.button.x, e.button.y), 0);
          else events().PostPointerUp(FromWindow(e.button.x, e.button.y), 0);
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which == SDL_TOUCH_MOUSEID) break;
          events().PostPointerMove(FromWindow(e.motion.x, e.motion.y), 0);
          break;
        case SDL_MOUSEWHEEL: {
          int mx = 0, my = 0;
          SDL_GetMouseState(&mx, &my);
          events().PostScroll(FromWindow(mx, my), {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
          break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          engine::Vector2 p = FromNormalized(e.tfinger.x, e.tfinger.y);
          int id = kFirstFingerPointer + static_cast<int>(e.tfinger.fingerId % 1000);
          if (e.type == SDL_FINGERDOWN) events().PostPointerDown(p, id);
          else if (e.type == SDL_FINGERUP) events().PostPointerUp(p, id);
          else events().PostPointerMove(p, id);
          break;
        }
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_ESCAPE) return false;
          break;
        default: break;
      }
    }
    PostKeyboardAxis();
    return true;
  }

 private:
  engine::EventSystem& events() { return world_.events(); }

  void SyncScreen() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (w > 0 && h > 0) engine::Screen::SetSize(w, h);
  }

  /// Window coordinates (top left, y down, window points) to screen pixels (bottom left, y up).
  engine::Vector2 FromWindow(int x, int y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    return FromNormalized(static_cast<float>(x) / std::max(1, ww), static_cast<float>(y) / std::max(1, wh));
  }
  engine::Vector2 FromNormalized(float nx, float ny) const {
    float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    return {nx * w, (1.0f - ny) * h};
  }

  void PostKeyboardAxis() {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    auto held = [&](SDL_Scancode a, SDL_Scancode b) { return keys[a] || keys[b]; };
    engine::Vector2 axis{
        static_cast<float>(held(SDL_SCANCODE_RIGHT, SDL_SCANCODE_D)) - static_cast<float>(held(SDL_SCANCODE_LEFT, SDL_SCANCODE_A)),
        static_cast<float>(held(SDL_SCANCODE_UP, SDL_SCANCODE_W)) - static_cast<float>(held(SDL_SCANCODE_DOWN, SDL_SCANCODE_S))};
    if (axis == lastAxis_) return;
    lastAxis_ = axis;
    events().PostKeyboardAxis(axis);
  }

  engine::World& world_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  engine::Vector2 lastAxis_{};
};

}  // namespace

bool RunWindow(engine::World& world, const std::function<bool()>& keepRunning) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    engine::Log::Warning(std::string("Window: no display (") + SDL_GetError() + "), running headless");
    return false;
  }
  // SDL falls back to an invisible driver when nothing can be shown; that is no display either,
  // unless it was asked for by name.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(wanted && driver == wanted)) {
    engine::Log::Warning("Window: no display (only the " + driver + " video driver), running headless");
    SDL_Quit();
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_Window* window = SDL_CreateWindow("tilebrawl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1365, 768,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    engine::Log::Warning(std::string("Window: cannot open a window (") + SDL_GetError() + "), running headless");
    SDL_Quit();
    return false;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  bool vsync = renderer != nullptr;
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    engine::Log::Warning(std::string("Window: no renderer (") + SDL_GetError() + "), running headless");
    SDL_DestroyWindow(window);
    SDL_Quit();
    return false;
  }
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  engine::Log::Info("Window: open (" + driver + ")");

  {
    Front front(world, window, renderer);
    world.SetRenderer([renderer] {
      window::DrawFrame(renderer);
      SDL_RenderPresent(renderer);
    });
    using Clock = std::chrono::steady_clock;
    while (keepRunning() && !world.quitRequested()) {
      auto started = Clock::now();
      if (!front.Pump()) break;
      world.Frame();
      // Without vsync and without a frame rate the loop would spin; 60 frames a second is plenty.
      if (!vsync && engine::Application::targetFrameRate() <= 0)
        std::this_thread::sleep_until(started + std::chrono::microseconds(16667));
    }
    world.SetRenderer({});
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return true;
}

}  // namespace tb::app
