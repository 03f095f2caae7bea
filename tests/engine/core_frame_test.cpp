// The frame: fixed steps per frame, scene loads at the end of the frame, kept objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/Application.h"
#include "engine/FramePacer.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/World.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {
// Counts the fixed steps as they run and, at each Update, records how many ran since the previous
// Update. The game's delta time is checked inside the step itself, since there it must read as the
// step length of 0.02 s and not as the frame's length.
class StepCounter : public Component {
 public:
  int steps = 0;
  std::vector<int> perFrame;
  // The value of steps at the previous Update; the difference between the two is one entry of
  // perFrame.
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

// A frame at 45 fps lasts 1/45 = 0.0222 s, or 1.11 steps of 0.02 s, so nine frames hold ten steps:
// eight frames run one step and one runs two. The 180 frames of 4 s therefore make 4 / 0.02 = 200
// steps.
TEST_F(FrameTest, FortyFiveFramesPerSecondRunFiftyFixedStepsPerSecond) {
  Application::SetTargetFrameRate(45);
  auto* counter = GameObject::Create("C")->AddComponent<StepCounter>();
  world->RunFrames(45 * 4);
  // The rate is set through a static call and outlives the test's own objects, so it is put back
  // before the checks.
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
  // Without enough recorded steps the loop below would compare nothing and still pass.
  ASSERT_GE(clock->times.size(), 5u);
  for (size_t i = 1; i < clock->times.size(); ++i) EXPECT_NEAR(clock->times[i] - clock->times[i - 1], 0.02, 1e-9);
}

// Steps run before the frame's Update, yet frameStepCount must already give the number that
// stepCount will have once the last of them is done. Each step notes that forecast, and the Update
// of the same frame compares every note with the real count.
TEST_F(FrameTest, EveryStepOfAFrameKnowsTheStepCountItsUpdateWillSee) {
  struct Watcher : Component {
    std::vector<long long> seenInSteps;  ///< this frame's steps' view of the count at its update
    std::vector<long long> updates;      ///< the count each update saw
    int mismatches = 0;
    void FixedUpdate() override { seenInSteps.push_back(World::Current().frameStepCount()); }
    void Update() override {
      const long long count = World::Current().stepCount();
      updates.push_back(count);
      EXPECT_EQ(World::Current().frameStepCount(), count) << "no step is due after the steps";
      // Adds 1 for each step whose forecast was wrong. The notes are then cleared, so that the
      // next Update judges only its own frame's steps.
      for (long long seen : seenInSteps) mismatches += seen != count;
      seenInSteps.clear();
    }
  };
  struct Case {
    int rate;
    double scale;
    // Four seconds times the scale, divided by the 0.02 s step: at 4.5x that is 18 / 0.02 = 900,
    // or five steps a frame; at 0.3x it is 1.2 / 0.02 = 60, or one step in three frames.
    int stepsInFourSeconds;
  };
  // One step or two a frame, none in some, and long frames of several steps.
  for (const Case& c : {Case{45, 1, 200}, Case{60, 1, 200}, Case{45, 4.5, 900}, Case{45, 0.3, 60}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " fps at " + std::to_string(c.scale) + "x");
    Application::SetTargetFrameRate(c.rate);
    world->SetTimeScale(c.scale);
    auto* watcher = GameObject::Create("W")->AddComponent<Watcher>();
    // The world's step count runs on from case to case, so each case measures its own difference.
    const long long before = world->stepCount();
    world->RunFrames(c.rate * 4);
    EXPECT_NEAR(static_cast<double>(world->stepCount() - before), c.stepsInFourSeconds, 1) << "a step may be left over";
    EXPECT_EQ(watcher->mismatches, 0);
    // This has to stop the test on failure, because the next check reads the last element.
    ASSERT_EQ(watcher->updates.size(), static_cast<size_t>(c.rate * 4));
    EXPECT_EQ(watcher->updates.back(), world->stepCount());
    Destroy(watcher->gameObject());
    // The old watcher is cleared away in a frame of its own, whose steps fall before the next case
    // reads its starting count.
    world->Frame();
  }
  Application::SetTargetFrameRate(-1);
  world->SetTimeScale(1);
}

class SceneTest : public tbtest::CoreContentTest {};

// LoadScene only asks for the change: the old objects can still be found until Frame has run.
// LoadSceneNow, used to set the stage, takes effect within the call.
TEST_F(SceneTest, LoadReplacesTheSceneAtTheEndOfTheFrameAndKeepsDontDestroyOnLoad) {
  LogCapture log;
  ASSERT_TRUE(world->LoadSceneNow("First"));
  EXPECT_EQ(SceneManager::GetActiveSceneName(), "First");
  ASSERT_NE(GameObject::Find("Canvas/Warn/Di/Text"), nullptr);
  // The survivor is checked through this reference, taken before the change, so an object of the
  // same name made by the second scene could not pass for it.
  Ref<GameObject> keeper(GameObject::Find("Keeper"));
  DontDestroyOnLoad(keeper.get());

  SceneManager::LoadScene("Second");
  EXPECT_NE(GameObject::Find("Canvas"), nullptr) << "nothing changes before the end of the frame";
  world->Frame();
  EXPECT_EQ(SceneManager::GetActiveSceneName(), "Second");
  EXPECT_EQ(GameObject::Find("Canvas"), nullptr);
  EXPECT_NE(GameObject::Find("Other"), nullptr);
  EXPECT_TRUE(keeper);
  EXPECT_EQ(log.Count("Scene loaded: First"), 1);
  EXPECT_EQ(log.Count("Scene loaded: Second"), 1);
}

// The first frame after the request must leave the old scene active and the callback uncalled; two
// frames later both have changed. The last check is that no object named AsyncSceneLoad stays
// behind in the new scene.
TEST_F(SceneTest, AsynchronousLoadCompletesOnALaterFrameAndCallsBack) {
  ASSERT_TRUE(world->LoadSceneNow("First"));
  bool loaded = false;
  SceneManager::LoadSceneAsync("Second", [&] { loaded = true; });
  world->Frame();
  EXPECT_FALSE(loaded);
  EXPECT_EQ(SceneManager::GetActiveSceneName(), "First");
  world->RunFrames(2);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(SceneManager::GetActiveSceneName(), "Second");
  EXPECT_EQ(GameObject::Find("AsyncSceneLoad"), nullptr);
}

// A scene that fails to load must leave none of its objects behind, so Fine must not be found
// either. A scene name that is not known gets a message of its own.
TEST_F(SceneTest, BrokenOrMissingScenesAreReportedAndLeaveNothingHalfBuilt) {
  LogCapture log;
  EXPECT_FALSE(world->LoadSceneNow("Broken"));
  EXPECT_TRUE(log.Contains("Broken.json")) << "the message names the file";
  EXPECT_TRUE(log.Contains("NoSuchThing"));
  EXPECT_EQ(GameObject::Find("Fine"), nullptr);
  EXPECT_FALSE(world->LoadSceneNow("Nowhere"));
  EXPECT_TRUE(log.Contains("no scene Nowhere"));
}

// Real-clock pacing, driven with made-up wake-up times: each frame sleeps until the pacer's wake
// time and wakes `late` seconds after it, then runs for `work` seconds.
namespace {
struct PacedRun {
  int frames = 0;
  // gameTime sums the frame lengths the pacer returned, while realTime is the simulated clock's
  // advance, so comparing them shows whether the game keeps up.
  double gameTime = 0, realTime = 0, longestFrame = 0;
};

// Simulates the frame loop with no real sleeping: ask for the wake time, move the clock there if
// it lies ahead, add the lateness, begin the frame, then add its work. Both functions receive the
// frame's index. The last frame may end beyond `seconds`, so realTime is measured and not assumed.
PacedRun Pace(double seconds, double rate, const std::function<double(int)>& late, const std::function<double(int)>& work) {
  FramePacer pacer;
  PacedRun run;
  double now = 100.0;
  const double start = now;
  while (now - start < seconds) {
    double wake = pacer.WakeTime(now);
    if (wake > now) now = wake;
    now += late(run.frames);
    double length = pacer.Begin(now, 1.0 / rate);
    run.longestFrame = std::max(run.longestFrame, length);
    run.gameTime += length;
    now += work(run.frames);
    ++run.frames;
  }
  run.realTime = now - start;
  return run;
}
}  // namespace

TEST(FramePacerTest, LateWakeUpsAndShortStallsAreCaughtUpSoTheRateHolds) {
  struct Case {
    const char* what;
    std::function<double(int)> late, work;
  };
  const Case cases[] = {
      {"on time", [](int) { return 0.0; }, [](int) { return 0.002; }},
      {"every wake-up 4 ms late", [](int) { return 0.004; }, [](int) { return 0.002; }},
      {"wake-ups late by 0..9 ms", [](int f) { return 0.001 * (f * 7 % 10); }, [](int) { return 0.003; }},
      {"frames of 20 ms work", [](int) { return 0.001; }, [](int) { return 0.020; }},
      {"a 200 ms stall every 5 s", [](int) { return 0.0; }, [](int f) { return f % 225 == 100 ? 0.2 : 0.002; }},
  };
  for (const Case& c : cases) {
    PacedRun run = Pace(30.0, 45, c.late, c.work);
    EXPECT_NEAR(run.frames, 45 * 30, 2) << c.what;
    EXPECT_NEAR(run.gameTime, run.realTime, 0.05) << c.what;
  }
}

TEST(FramePacerTest, AStallLongerThanTheLimitIsNotCaughtUp) {
  // One 2 s stall: the game clock sees one frame of the stall limit, and the frames after it
  // come at the normal rate instead of 90 at once.
  PacedRun run = Pace(10.0, 45, [](int) { return 0.0; }, [](int f) { return f == 100 ? 2.0 : 0.002; });
  EXPECT_NEAR(run.longestFrame, FramePacer::kStallLimit, 1e-9);
  // The 2 s stall leaves 8 s of normal pacing, 360 frames; catching up would add about 90.
  EXPECT_NEAR(run.frames, 45 * 8, 2);
  EXPECT_NEAR(run.gameTime, run.realTime - 2.0 + FramePacer::kStallLimit, 0.05);
}

TEST(FramePacerTest, ARateChangeTakesEffectAtTheNextFrame) {
  FramePacer pacer;
  double now = 5.0;
  for (int i = 0; i < 10; ++i) {
    now = std::max(now, pacer.WakeTime(now));
    pacer.Begin(now, 1.0 / 45);
  }
  now = std::max(now, pacer.WakeTime(now));
  pacer.Begin(now, 1.0 / 60);
  // The frame began exactly at its wake time, so the distance to the next one is the new frame
  // length alone.
  EXPECT_NEAR(pacer.WakeTime(now) - now, 1.0 / 60, 1e-9);
}

// Clients side by side wake together: whenever each started, and after a stall or a new rate,
// the deadlines fall on the same multiples of the frame length.
TEST(FramePacerTest, DeadlinesAreMultiplesOfTheFrameLengthWhateverTheStart) {
  struct Case {
    const char* what;
    double start;
    double stallAt;  // real time of one long stall (none when negative)
    double rateBefore;  // the rate until 92 s (then 45)
  };
  const Case cases[] = {
      {"started at a multiple", 90.0, -1, 45},
      {"started between two", 90.0137, -1, 45},
      {"started at another moment", 91.5021, -1, 45},
      {"after a stall longer than the limit", 90.0137, 92.5, 45},
      {"after the rate changed", 90.0137, -1, 60},
  };
  const double frame = 1.0 / 45;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FramePacer pacer;
    double now = c.start;
    bool stalled = false;
    std::vector<double> deadlines;
    while (now < 95) {
      const double wake = pacer.WakeTime(now);
      if (wake > now) now = wake;
      now += 0.0004;  // a little late
      pacer.Begin(now, now < 92 ? 1.0 / c.rateBefore : frame);
      // Both disturbances, at 92 s and 92.5 s, are past by then. The remaining second yields about
      // 45 deadlines, hence the check for more than 40.
      if (now > 94) deadlines.push_back(pacer.WakeTime(now));  // a frame after the last restart
      now += 0.003;  // the frame's work
      if (c.stallAt >= 0 && now > c.stallAt && !stalled) {
        now += 0.5;
        stalled = true;
      }
    }
    ASSERT_GT(deadlines.size(), 40u);
    // Dividing by the frame length turns a deadline on the common grid into a whole number,
    // whatever the start: 90 s, for instance, is 4050 frames.
    for (double d : deadlines) EXPECT_NEAR(d / frame, std::round(d / frame), 1e-6) << d;
  }
}
