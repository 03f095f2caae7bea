// The frame: fixed steps per frame, scene loads at the end of the frame, kept objects.
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {
// Checks how fixed steps are spread over frames and when scene loads take effect. StepCounter
// counts steps in FixedUpdate, and its Update stores how many came since the previous frame, which
// relies on a frame's steps running before its Update. The scene tests load content by name and
// look objects up before and after the frame that should swap them.
class StepCounter : public Component {
 public:
  int steps = 0;
  std::vector<int> perFrame;
  int lastSteps = 0;
  void FixedUpdate() override {
    ++steps;
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.02f);
  }
  void Update() override {
    perFrame.push_back(steps - lastSteps);
    lastSteps = steps;
  }
};
}  // namespace

class FrameTest : public tbtest::EngineTest {};

TEST_F(FrameTest, FortyFiveFramesPerSecondRunFiftyFixedStepsPerSecond) {
  // A frame lasts 1/45 = 0.0222 s, a little over the 0.02 s step. The leftover 0.0022 s builds up
  // to a second step about every ninth frame, and 180 frames make 4 s, or 200 steps.
  Application::SetTargetFrameRate(45);
  auto* counter = GameObject::Create("C")->AddComponent<StepCounter>();
  world->RunFrames(45 * 4);
  // The target rate is static, so it is put back before the checks and does not reach later tests.
  Application::SetTargetFrameRate(-1);
  EXPECT_EQ(counter->steps, 200);
  for (int n : counter->perFrame) EXPECT_TRUE(n == 1 || n == 2) << n;
  EXPECT_NEAR(Time::time(), 4.0, 1e-6);
}

TEST_F(FrameTest, FixedTimeInsideTheStepAdvancesInExactSteps) {
  struct Clock : Component {
    std::vector<double> times;
    void FixedUpdate() override { times.push_back(Time::time()); }
  };
  auto* clock = GameObject::Create("C")->AddComponent<Clock>();
  world->RunFrames(10);
  // Ten frames of 1/60 s hold about eight steps; the check keeps the loop below from passing on an
  // empty list.
  ASSERT_GE(clock->times.size(), 5u);
  for (size_t i = 1; i < clock->times.size(); ++i) EXPECT_NEAR(clock->times[i] - clock->times[i - 1], 0.02, 1e-9);
}

class SceneTest : public tbtest::CoreContentTest {};

TEST_F(SceneTest, LoadReplacesTheSceneAtTheEndOfTheFrameAndKeepsDontDestroyOnLoad) {
  LogCapture log;
  ASSERT_TRUE(world->LoadSceneNow("First"));
  EXPECT_EQ(SceneManager::GetActiveSceneName(), "First");
  ASSERT_NE(GameObject::Find("Canvas/Warn/Di/Text"), nullptr);
  Ref<GameObject> keeper(GameObject::Find("Keeper"));
  DontDestroyOnLoad(keeper.get());

  SceneManager::LoadScene("Second");
  EXPECT_NE(GameObject::Find("Canvas"), nullptr) << "nothing changes before the end of the frame";
  // The requested load happens inside this frame, after which Canvas is gone, while the kept
  // object's handle still reads as alive.
  world->Frame();
  EXPECT_EQ(SceneManager::GetActiveSceneName(), "Second");
  EXPECT_EQ(GameObject::Find("Canvas"), nullptr);
  EXPECT_NE(GameObject::Find("Other"), nullptr);
  EXPECT_TRUE(keeper);
  EXPECT_EQ(log.Count("Scene loaded: First"), 1);
  EXPECT_EQ(log.Count("Scene loaded: Second"), 1);
}

TEST_F(SceneTest, AsynchronousLoadCompletesOnALaterFrameAndCallsBack) {
  ASSERT_TRUE(world->LoadSceneNow("First"));
  bool loaded = false;
  SceneManager::LoadSceneAsync("Second", [&] { loaded = true; });
  world->Frame();
  // One frame is not enough for the asynchronous load: the old scene stays active and the callback
  // has not run.
  EXPECT_FALSE(loaded);
  EXPECT_EQ(SceneManager::GetActiveSceneName(), "First");
  world->RunFrames(2);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(SceneManager::GetActiveSceneName(), "Second");
  EXPECT_EQ(GameObject::Find("AsyncSceneLoad"), nullptr);
}

TEST_F(SceneTest, BrokenOrMissingScenesAreReportedAndLeaveNothingHalfBuilt) {
  LogCapture log;
  EXPECT_FALSE(world->LoadSceneNow("Broken"));
  EXPECT_TRUE(log.Contains("Broken.json")) << "the message names the file";
  EXPECT_TRUE(log.Contains("NoSuchThing"));
  // A scene that fails to load must not leave objects behind, so a lookup by this name finds
  // nothing.
  EXPECT_EQ(GameObject::Find("Fine"), nullptr);
  EXPECT_FALSE(world->LoadSceneNow("Nowhere"));
  EXPECT_TRUE(log.Contains("no scene Nowhere"));
}
