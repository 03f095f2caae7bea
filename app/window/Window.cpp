#include "Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Input.h"
#include "Overlay.h"
#include "Screenshot.h"
#include "Sound.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "gl/Renderer.h"

namespace tb::app {
namespace {

using Clock = std::chrono::steady_clock;

/// The reference canvas' shape: the game is shown at 16:9 with bars around it.
constexpr float kAspect = 2730.0f / 1536.0f;

gl::Viewport Letterbox(int width, int height) {
  int w = width, h = static_cast<int>(width / kAspect + 0.5f);
  if (h > height) {
    h = height;
    w = static_cast<int>(height * kAspect + 0.5f);
  }
  return {(width - w) / 2, (height - h) / 2, std::max(1, w), std::max(1, h)};
}

/// The largest 16:9 window within most of the display's usable area, at most 1600 x 900.
void FitDisplay(int& width, int& height) {
  SDL_Rect usable{0, 0, 1280, 720};
  SDL_GetDisplayUsableBounds(0, &usable);
  gl::Viewport fit = Letterbox(std::min(1600, usable.w * 9 / 10), std::min(900, usable.h * 9 / 10));
  width = fit.width;
  height = fit.height;
}

/// Frame rate and drawing time over the last stretch, written to the log every ten seconds.
class FrameClock {
 public:
  void Count(Clock::duration drawing) {
    ++frames_;
    drawing_ += drawing;
    auto now = Clock::now();
    double span = std::chrono::duration<double>(now - since_).count();
    if (span < 10) return;
    char line[160];
    std::snprintf(line, sizeof line, "Window: %.1f fps, %.2f ms drawing per frame (%s)", frames_ / span,
                  std::chrono::duration<double, std::milli>(drawing_).count() / frames_,
                  engine::SceneManager::GetActiveSceneName().c_str());
    engine::Log::Info(line);
    frames_ = 0;
    drawing_ = {};
    since_ = now;
  }

 private:
  Clock::time_point since_ = Clock::now();
  Clock::duration drawing_{};
  long frames_ = 0;
};

/// The screenshots still to take, when each scene was loaded last and when the awaited log
/// texts were first written.
class Screenshots {
 public:
  explicit Screenshots(std::vector<ScreenshotRequest> pending) : pending_(std::move(pending)) {
    for (const ScreenshotRequest& r : pending_)
      if (!r.logText.empty()) seen_[r.logText] = false;
    // Lines may be written on platform threads: the sink only marks, the frame takes the time.
    if (!seen_.empty())
      sink_ = engine::Log::AddSink([this](engine::LogLevel, const std::string& line) {
        std::lock_guard lock(mutex_);
        for (auto& [text, seen] : seen_) seen = seen || line.find(text) != std::string::npos;
      });
  }
  ~Screenshots() {
    if (sink_ >= 0) engine::Log::RemoveSink(sink_);
  }
  /// The screenshots not taken yet.
  const std::vector<ScreenshotRequest>& pending() const { return pending_; }
  Screenshots(const Screenshots&) = delete;
  Screenshots& operator=(const Screenshots&) = delete;

  /// Takes the screenshots that are due now.
  void TakeDue(const engine::World& world, gl::Renderer& renderer, int width, int height, gl::Viewport view) {
    if (pending_.empty()) return;
    double now = world.unscaledTime();
    std::string scene = engine::SceneManager::GetActiveSceneName();
    if (scene != scene_) {
      scene_ = scene;
      sceneSince_ = now;
    }
    {
      std::lock_guard lock(mutex_);
      for (auto& [text, seen] : seen_)
        if (seen) logSince_.try_emplace(text, now);
    }
    std::optional<std::vector<unsigned char>> pixels;
    std::erase_if(pending_, [&](const ScreenshotRequest& r) {
      bool due = false;
      if (!r.logText.empty()) {
        auto since = logSince_.find(r.logText);
        due = since != logSince_.end() && now - since->second >= r.seconds;
      } else {
        due = r.scene.empty() ? now >= r.seconds : r.scene == scene_ && now - sceneSince_ >= r.seconds;
      }
      if (!due) return false;
      if (!pixels) pixels = renderer.ReadPixels(width, height);
      WriteScreenshot(r.file, *pixels, width, height, view, renderer.ui().drawnTexts());
      return true;
    });
  }

 private:
  std::vector<ScreenshotRequest> pending_;
  std::string scene_;
  double sceneSince_ = 0;
  std::mutex mutex_;
  std::map<std::string, bool> seen_;  ///< awaited log text: written yet (guarded by mutex_)
  std::map<std::string, double> logSince_;  ///< awaited log text: when a frame first saw it written
  int sink_ = -1;
};

struct SdlWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~SdlWindow() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

/// The replay's action of a key, none for other keys.
std::optional<ReplayKey> ReplayKeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_SPACE: return ReplayKey::Pause;
    case SDLK_PLUS:
    case SDLK_EQUALS:  // + without Shift on most layouts
    case SDLK_KP_PLUS: return ReplayKey::Faster;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return ReplayKey::Slower;
    case SDLK_LEFT: return ReplayKey::Back;
    case SDLK_RIGHT: return ReplayKey::Forward;
    case SDLK_TAB: return ReplayKey::Follow;
    default: return std::nullopt;
  }
}

/// Opens the window with a GL 3.3 core context; null (logged) when that is not possible.
std::unique_ptr<SdlWindow> Open(const WindowOptions& options) {
  int failed = 0;
  // The click that brings the window to the front is a click on the game too, as a tap is.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  {
    engine::StderrToLogFile chatter;  // the video drivers' probing ("XDG_RUNTIME_DIR is invalid ...")
    failed = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  if (failed != 0) {
    engine::Log::Warning(std::string("Window: no display (") + SDL_GetError() + "), running headless");
    return nullptr;
  }
  auto w = std::make_unique<SdlWindow>();
  // SDL falls back to an invisible driver when nothing can be shown; that is no display either,
  // unless it was asked for by name.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(wanted && driver == wanted)) {
    engine::Log::Warning("Window: no display (only the " + driver + " video driver), running headless");
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  int width = options.width, height = options.height;
  if (width <= 0 || height <= 0) FitDisplay(width, height);
  {
    engine::StderrToLogFile chatter;  // the GL drivers' loading messages
    w->window = SDL_CreateWindow("tilebrawl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (w->window) w->context = SDL_GL_CreateContext(w->window);
  }
  if (!w->context) {
    engine::Log::Warning(std::string("Window: cannot open an OpenGL 3.3 window (") + SDL_GetError() + "), running headless");
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window, w->context);
  // The engine's clock paces the frames; waiting for the display as well would halve the rate.
  SDL_GL_SetSwapInterval(0);
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  engine::Log::Info("Window: open " + std::to_string(width) + "x" + std::to_string(height) + " (" + driver + ", " +
                    (renderer ? renderer : "?") + ")");
  return w;
}

}  // namespace

bool ParseScreenshotMoment(const std::string& text, ScreenshotRequest& out) {
  size_t plus = text.rfind('+');
  std::string after = plus == std::string::npos ? "" : text.substr(0, plus);
  std::string number = plus == std::string::npos ? text : text.substr(plus + 1);
  double seconds = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), seconds);
  if (ec != std::errc() || end != number.data() + number.size() || seconds < 0 || (plus != std::string::npos && after.empty()))
    return false;
  const bool log = after.starts_with("log:");
  if (log && after.size() == 4) return false;
  out.scene = log ? "" : after;
  out.logText = log ? after.substr(4) : "";
  out.seconds = seconds;
  return true;
}

bool RunWindow(engine::World& world, const std::function<bool()>& keepRunning, const WindowOptions& options,
               std::vector<ScreenshotRequest>* untaken) {
  std::unique_ptr<SdlWindow> sdl = Open(options);
  if (!sdl) return false;
  {
    gl::Renderer renderer;
    SoundPlayer sound;
    Input input(world, sdl->window);
    Screenshots screenshots(options.screenshots);
    FrameClock frameClock;
    Overlay overlay;
    input.SetArrowsSteer(!options.replayKeys);
    input.SetKeyHook([&](SDL_Keycode key) {
      if (key == SDLK_F3) {
        overlay.Toggle();
        return true;
      }
      const std::optional<ReplayKey> replay = options.replayKeys ? ReplayKeyOf(key) : std::nullopt;
      if (replay) options.replayKeys(*replay);
      return replay.has_value();
    });
    int dw = 1, dh = 1;
    gl::Viewport view;
    auto layout = [&] {
      SDL_GL_GetDrawableSize(sdl->window, &dw, &dh);
      view = Letterbox(std::max(1, dw), std::max(1, dh));
      input.SetView(view, dw, dh);
      engine::Screen::SetSize(view.width, view.height);
    };
    layout();
    world.SetRenderer([&] {
      auto started = Clock::now();
      renderer.DrawFrame(dw, dh, view, input.pointer());
      screenshots.TakeDue(world, renderer, dw, dh, view);
      if (options.framePixels) options.framePixels(renderer.ReadPixels(dw, dh), dw, dh);
      sound.Update();
      SDL_GL_SwapWindow(sdl->window);
      frameClock.Count(Clock::now() - started);
    });
    bool closed = false;
    while (keepRunning() && !world.quitRequested()) {
      auto started = Clock::now();
      if (!input.Pump()) {
        closed = true;
        break;
      }
      layout();
      overlay.Update();
      world.Frame();
      // Without a frame rate the loop would spin; 60 frames a second is plenty.
      if (engine::Application::targetFrameRate() <= 0) std::this_thread::sleep_until(started + std::chrono::microseconds(16667));
    }
    world.SetRenderer({});
    if (untaken) *untaken = screenshots.pending();
    // Closing the window ends the run as a quit does; Run closes the session and keeps the settings.
    if (closed) engine::Log::Info("Window: closed");
  }
  return true;
}

}  // namespace tb::app
