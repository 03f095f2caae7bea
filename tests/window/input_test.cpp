// The window's input path without a display: SDL events in SDL's own queue (as the X server's
// arrive), pumped by the window's Input into the engine's event system and delivered to real
// UI controls in the next frame. A quick click puts its press and its release into one pump.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/UI.h"
#include "support/EngineTest.h"
#include "window/Input.h"

using namespace engine;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

class WindowInput : public tbtest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    window = SDL_CreateWindow("input", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    Screen::SetSize(kWidth, kHeight);
    input = std::make_unique<tb::app::Input>(*world, window);
    input->SetView({0, 0, kWidth, kHeight}, kWidth, kHeight);

    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    // A button in the lower right, where the room's Ready button is, and a toggle left of it.
    button = Control<Button>("Ready", canvas, {1000, -600});
    button->onClick.AddListener([this](const MethodArg&) { ++clicks; });
    toggle = Control<Toggle>("Slot", canvas, {400, -600});
    world->Frame();
  }
  void TearDown() override {
    input.reset();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    EngineTest::TearDown();
  }
  template <class T>
  T* Control(const char* name, GameObject* canvas, Vector2 at) {
    GameObject* go = GameObject::Create(name, canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchoredPosition = at;
    rt->sizeDelta = {360, 140};
    go->AddComponent<Image>();
    return go->AddComponent<T>();
  }
  /// Window pixels (origin top left) of the middle of a control.
  SDL_Point Middle(Component* c) const {
    Rect r = c->GetComponent<RectTransform>()->GetScreenRect();
    return {static_cast<int>(r.center().x), kHeight - static_cast<int>(r.center().y)};
  }
  static void Push(Uint32 type, SDL_Point at) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = at.x, e.motion.y = at.y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = at.x, e.button.y = at.y;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  static void Touch(Uint32 type, SDL_Point at, SDL_FingerID finger) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = finger;
    e.tfinger.x = static_cast<float>(at.x) / kWidth, e.tfinger.y = static_cast<float>(at.y) / kHeight;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  /// One frame of the window's loop: the pump, then the world's frame.
  void Frame() {
    ASSERT_TRUE(input->Pump());
    world->Frame();
  }

  SDL_Window* window = nullptr;
  std::unique_ptr<tb::app::Input> input;
  Button* button = nullptr;
  Toggle* toggle = nullptr;
  int clicks = 0;
};

}  // namespace

TEST_F(WindowInput, APressAndReleaseInOneFrameClickWhereTheyBothLand) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<Uint32, const char*>>> frames;  // events per frame, at a place
    int clicks;
  };
  const std::vector<Case> cases = {
      {"press and release in one frame", {{{SDL_MOUSEBUTTONDOWN, "button"}, {SDL_MOUSEBUTTONUP, "button"}}}, 1},
      {"moved there, pressed and released in one frame",
       {{{SDL_MOUSEMOTION, "away"}}, {{SDL_MOUSEMOTION, "button"}, {SDL_MOUSEBUTTONDOWN, "button"}, {SDL_MOUSEBUTTONUP, "button"}}},
       1},
      {"held over two frames", {{{SDL_MOUSEBUTTONDOWN, "button"}}, {{SDL_MOUSEBUTTONUP, "button"}}}, 1},
      {"two quick clicks in one frame",
       {{{SDL_MOUSEBUTTONDOWN, "button"}, {SDL_MOUSEBUTTONUP, "button"}, {SDL_MOUSEBUTTONDOWN, "button"}, {SDL_MOUSEBUTTONUP, "button"}}},
       2},
      {"released off the button", {{{SDL_MOUSEBUTTONDOWN, "button"}, {SDL_MOUSEBUTTONUP, "away"}}}, 0},
      {"pressed off the button", {{{SDL_MOUSEBUTTONDOWN, "away"}, {SDL_MOUSEBUTTONUP, "button"}}}, 0},
      {"a finger's tap in one frame", {{{SDL_FINGERDOWN, "button"}, {SDL_FINGERUP, "button"}}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicks = 0;
    for (const auto& frame : c.frames) {
      for (auto [type, where] : frame) {
        const SDL_Point at = std::string(where) == "button" ? Middle(button) : SDL_Point{20, 20};
        if (type == SDL_FINGERDOWN || type == SDL_FINGERUP) Touch(type, at, 3);
        else Push(type, at);
      }
      Frame();
    }
    Frame();
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_FALSE(world->events().IsPointerDown(0)) << "the mouse is up again";
  }
}

TEST_F(WindowInput, AQuickClickOnAToggleFlipsItOnceAndTheButtonsPressedLookEnds) {
  const bool was = toggle->isOn;
  Push(SDL_MOUSEBUTTONDOWN, Middle(toggle));
  Push(SDL_MOUSEBUTTONUP, Middle(toggle));
  Frame();
  EXPECT_NE(toggle->isOn, was);
  EXPECT_FALSE(input->pointer().down) << "the front end draws no pressed button after the release";
}
