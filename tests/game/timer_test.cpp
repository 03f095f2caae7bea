// The timer service on the virtual clock, one physics step per frame (50 frames per second).
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "match/MyTimeManager.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Checks when timers fire and when they are dropped, by counting ticks. A timer is created, may
// get further segments, and fires only after StartTimer(). New timers wait in a pending list and
// join the active ones at the next tick. Closing only marks a timer, which leaves the list at the
// end of a tick.
class TimerTest : public tbtest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // At 50 frames per second a frame lasts 0.02 seconds, the length of one physics step, so one
    // frame is one tick and times can be counted in ticks.
    Application::SetTargetFrameRate(50);
    room = GameObject::Create("Room");
    timers = room->AddComponent<MyTimeManager>();
  }
  void TearDown() override {
    // The frame rate belongs to the whole application, so it is set back for other tests.
    Application::SetTargetFrameRate(-1);
    EngineTest::TearDown();
  }
  /// Runs `n` frames, i.e. `n` ticks.
  void Ticks(int n) { world->RunFrames(n); }
  /// The tick number (1-based, counted from the test's start) of the current fixed time.
  static int TickNow() { return static_cast<int>(Time::time() / 0.02 + 0.5); }
  /// A callback that records the tick it fired on.
  TimerFun Record(std::vector<int>& into) {
    // Holds a reference to the vector, which has to live as long as the timer can fire.
    return [&into](int, const std::any&) { into.push_back(TickNow()); };
  }

  GameObject* room = nullptr;
  MyTimeManager* timers = nullptr;
};

}  // namespace

TEST_F(TimerTest, IdsCountUpFromOneAndAreNeverReused) {
  EXPECT_EQ(MyTimeManager::Instance(), timers);
  int a = timers->CreateTimer(0, 1, 0, [](int, const std::any&) {});
  int b = timers->CreateTimer();
  timers->StartTimer(a);
  Ticks(2);
  // This timer was never started, and closing still removes it. Both ids are free by the end, yet
  // the next timer gets 3.
  timers->CloseTimer(b);
  Ticks(1);
  EXPECT_EQ(timers->activeCount(), 0u);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(timers->CreateTimer(), 3);
}

TEST_F(TimerTest, SegmentsFireOnTheExpectedTicks) {
  struct Case {
    const char* name;
    float startTime;
    int time;
    float perTime;
    std::vector<int> ticks;
  };
  // Times turn into ticks by dividing by 0.02: a start of 0.1 is tick 5 and a period of 0.04 is
  // two ticks, which gives 5, 7, 9. No timer fires before the first tick or more than once in a
  // tick, so a start of 0 gives tick 1 and a period of 0.001 gives 1, 2, 3.
  const Case cases[] = {
      {"start 0 fires in the first tick", 0, 1, 0, {1}},
      {"start 0.1, three times every 0.04", 0.1f, 3, 0.04f, {5, 7, 9}},
      {"a count of 0 still fires once", 0.02f, 0, 1, {1}},
      {"a negative count still fires once", 0.02f, -3, 1, {1}},
      {"period 0 fires on consecutive ticks", 0.04f, 4, 0, {2, 3, 4, 5}},
      {"a period shorter than a step fires once per tick", 0, 3, 0.001f, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<int> fired;
    int base = TickNow();
    int id = timers->CreateTimer(c.startTime, c.time, c.perTime, Record(fired));
    timers->StartTimer(id);
    Ticks(20);
    // The clock runs on from case to case, so the ticks are made relative to the start of this
    // one.
    for (int& t : fired) t -= base;
    EXPECT_EQ(fired, c.ticks) << c.name;
    EXPECT_EQ(timers->activeCount(), 0u) << c.name << ": dropped after its last firing";
  }
}

TEST_F(TimerTest, ChainedSegmentsPlayInOrderWithTheirArguments) {
  std::vector<std::pair<int, int>> fired;  // tick, param
  auto fun = [&](int, const std::any& p) { fired.push_back({TickNow(), std::any_cast<int>(p)}); };
  int id = timers->CreateTimer(0.02f, 2, 0.04f, std::any(7), fun);
  timers->AddTimerEvent(id, 0.06f, 1, 0, std::any(8), fun);
  timers->AddTimerEvent(id, 0.02f, 1, 0, fun);  // keeps time with the boxed 0
  timers->StartTimer(id);
  Ticks(20);
  // A segment's start time counts from the last firing of the one before. The first fires on ticks
  // 1 and 3, 0.06 seconds are three ticks and lead to 6, and 0.02 seconds more lead to 7.
  EXPECT_EQ(fired, (std::vector<std::pair<int, int>>{{1, 7}, {3, 7}, {6, 8}, {7, 0}}));
}

TEST_F(TimerTest, AStallFiresOnceAndTheNextFiringIsAFullPeriodLater) {
  std::vector<int> fired;
  timers->StartTimer(timers->CreateTimer(0.1f, 10, 0.1f, Record(fired)));
  Ticks(5);
  ASSERT_EQ(fired, (std::vector<int>{5}));
  // The next firing was due on tick 10, but ticks 6 to 55 pass while the object is inactive. On
  // tick 56 the timer is long overdue and fires once; the next period starts there, which gives
  // 61.
  room->SetActive(false);  // no ticks for a second
  Ticks(50);
  room->SetActive(true);
  Ticks(1);
  EXPECT_EQ(fired, (std::vector<int>{5, 56})) << "one firing for the whole stall";
  Ticks(5);
  EXPECT_EQ(fired, (std::vector<int>{5, 56, 61})) << "overshoot discarded";
}

TEST_F(TimerTest, ClosingFromOutsideStillStepsOnceAndFromInsideDropsAtTheEndOfTheTick) {
  std::vector<int> outside;
  int a = timers->CreateTimer(0.02f, 5, 0.02f, Record(outside));
  timers->StartTimer(a);
  Ticks(1);
  timers->CloseTimer(a);
  Ticks(3);
  EXPECT_EQ(outside, (std::vector<int>{1, 2})) << "stepped (and due) in the next tick, then dropped";

  std::vector<std::string> order;
  int first = timers->CreateTimer();
  int second = timers->CreateTimer();
  // The first timer closes both while the tick is still going through the list. The second has not
  // had its turn yet, so it fires once more before both are dropped.
  timers->AddTimerEvent(first, 0, 5, 0.02f, [&](int, const std::any&) {
    order.push_back("first");
    timers->CloseTimer(first);
    timers->CloseTimer(second);
  });
  timers->AddTimerEvent(second, 0, 5, 0.02f, [&](int, const std::any&) { order.push_back("second"); });
  timers->StartTimer(first);
  timers->StartTimer(second);
  Ticks(3);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"})) << "the unvisited timer still ran that tick";
  EXPECT_EQ(timers->activeCount(), 0u);

  // Closing a dropped id and starting an unknown one are both allowed and do nothing.
  timers->CloseTimer(first);  // already dropped: nothing happens
  timers->StartTimer(99);
  EXPECT_EQ(timers->activeCount(), 0u);
}

TEST_F(TimerTest, NeverStartedTimersStayInertUntilClosed) {
  bool fired = false;
  int id = timers->CreateTimer(0, 1, 0, [&](int, const std::any&) { fired = true; });
  EXPECT_EQ(timers->pendingCount(), 1u);
  Ticks(10);
  EXPECT_FALSE(fired);
  EXPECT_EQ(timers->pendingCount(), 0u);
  // The tick moved the timer to the active list although it was not started; it stays there
  // without firing until it is closed.
  EXPECT_EQ(timers->activeCount(), 1u);
  timers->CloseTimer(id);
  Ticks(1);
  EXPECT_EQ(timers->activeCount(), 0u);
}

TEST_F(TimerTest, AFailingCallbackIsSwallowedAndDropsOnlyItsTimer) {
  std::vector<int> healthy;
  int calls = 0;
  // Five firings are asked for, but the exception ends this timer after the first. The one below
  // still gets all three of its own.
  timers->StartTimer(timers->CreateTimer(0, 5, 0.02f, [&](int, const std::any&) {
    ++calls;
    throw std::runtime_error("boom");
  }));
  timers->StartTimer(timers->CreateTimer(0, 3, 0.02f, Record(healthy)));
  Ticks(5);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(healthy.size(), 3u);
  EXPECT_EQ(timers->activeCount(), 0u);
}

TEST_F(TimerTest, TimersMadeInsideCallbacksJoinAtTheNextTick) {
  std::vector<int> inner;
  timers->StartTimer(timers->CreateTimer(0, 1, 0, [&](int, const std::any&) {
    timers->StartTimer(timers->CreateTimer(0, 1, 0, Record(inner)));
  }));
  Ticks(3);
  // The outer timer fires on tick 1. The inner one joins at tick 2 and, with a start time of 0,
  // fires in that same tick.
  EXPECT_EQ(inner, (std::vector<int>{2}));
}

TEST_F(TimerTest, ClearStopsTickingEvenFromInsideACallback) {
  std::vector<int> fired;
  timers->StartTimer(timers->CreateTimer(0, 10, 0.02f, [&](int, const std::any&) {
    fired.push_back(TickNow());
    // Clears the list while the service is still going through it, on the second of ten firings.
    if (fired.size() == 2) timers->Clear();
  }));
  // Still has firings left when Clear() runs, so an active count of 0 shows that the other timers
  // go too.
  timers->StartTimer(timers->CreateTimer(0, 10, 0.02f, [](int, const std::any&) {}));
  Ticks(5);
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
  EXPECT_EQ(timers->activeCount(), 0u);
  int pending = timers->CreateTimer();
  Ticks(2);
  // A tick would have moved the new timer to the active list, so finding it still pending shows
  // that ticking has stopped.
  EXPECT_EQ(timers->pendingCount(), 1u) << "no more ticks move pending timers (id " << pending << ")";
}

TEST_F(TimerTest, AddingASegmentToAnUnknownIdLogsAndChangesNothing) {
  LogCapture log;
  timers->AddTimerEvent(42, 0, 1, 0, [](int, const std::any&) {});
  // The unknown id is reported once, and no timer is made for it.
  EXPECT_EQ(log.Count("not contain this timer id!"), 1);
  EXPECT_EQ(timers->pendingCount() + timers->activeCount(), 0u);
}

TEST_F(TimerTest, ACallbackThatOutlivesItsObjectSeesANullHandle) {
  Ref<GameObject> target(GameObject::Create("Target"));
  std::vector<bool> seen;
  // The handle is copied into the callback but does not keep the object alive. The first firing
  // sees the object and destroys it; the second, 0.1 seconds later, finds the handle empty.
  timers->StartTimer(timers->CreateTimer(0.1f, 2, 0.1f, [&seen, target](int, const std::any&) {
    seen.push_back(static_cast<bool>(target));
    if (target) Destroy(target.get());
  }));
  world->RunFor(0.5);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(TimerTest, DestroyingTheServiceClearsTheInstance) {
  Destroy(room);
  // The destruction is complete once a frame has run, so the instance is checked after it.
  Ticks(1);
  EXPECT_EQ(MyTimeManager::Instance(), nullptr);
}
