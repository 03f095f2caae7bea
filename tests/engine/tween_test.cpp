// Path tweens on the game clock: end points, duration, easing, orientation and lifetime.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Registry.h"
#include "engine/Tween.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Starts tweens with Tweens::MovePath or Tweens::MoveTo on movers made by this fixture, steps the
// world with RunFor or Frame, and then checks position, facing, callback counts and the
// TweenHandle. PathTweenOptions carries the path, timing and callbacks into MovePath, while MoveTo
// takes an end point directly. Callbacks write to locals of the test body, so a test has to step
// its tweens to their end, or kill them, before those locals go out of scope.
class TweenTest : public tbtest::EngineTest {
 protected:
  Transform* Mover(Vector3 at = {}) {
    GameObject* go = GameObject::Create("Mover");
    go->transform()->SetPosition(at);
    return go->transform();
  }
};

TEST_F(TweenTest, PathEndsOnItsLastPointAfterItsDurationAndCompletesOnce) {
  struct Case {
    const char* name;
    PathType type;
    Ease ease;
    float duration;
    bool fromCurrent;
  };
  const Case cases[] = {
      {"linear path", PathType::Linear, Ease::Linear, 1, true},
      {"catmull-rom, easeInOutSine", PathType::CatmullRom, Ease::InOutSine, 2, true},
      {"catmull-rom, points only", PathType::CatmullRom, Ease::OutBack, 0.5f, false},
      {"zero duration", PathType::Linear, Ease::Linear, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The start lies off the waypoint list, so the rows with and without fromCurrent travel
    // different paths and still have to meet at the same end.
    Transform* t = Mover({-5, 0, 0});
    int done = 0;
    double doneAt = -1;
    PathTweenOptions o;
    o.points = {{0, 0, 0}, {3, 0, 4}, {6, 2, 0}};
    o.duration = c.duration;
    o.ease = c.ease;
    o.pathType = c.type;
    o.startFromCurrent = c.fromCurrent;
    o.onComplete = [&] {
      ++done;
      doneAt = Time::time();
    };
    double start = Time::time();
    TweenHandle h = Tweens::MovePath(t, o);
    // This holds for the zero duration row too: completion comes from a later world step, not from
    // inside MovePath.
    EXPECT_TRUE(h.IsActive());
    // The extra half second gives a second completion time to show up in done.
    world->RunFor(c.duration + 0.5);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(h.IsActive());
    // Completion lands on a frame, so it may miss the exact duration; 1.5 / 60 allows 0.025 s.
    EXPECT_NEAR(doneAt - start, c.duration, 1.5 / 60);
    // The comparison is exact, so the last update has to write the end point itself. OutBack
    // overshoots on its way there.
    EXPECT_EQ(t->position(), (Vector3{6, 2, 0}));
    EXPECT_EQ(Tweens::Count(t), 0);
    Destroy(t->gameObject());
    world->Frame();
  }
}

TEST_F(TweenTest, CatmullRomPassesThroughEveryWaypoint) {
  Transform* t = Mover({0, 0, 0});
  // pathType and ease stay at their defaults, and the test depends on both.
  PathTweenOptions o;
  o.points = {{4, 0, 0}, {4, 0, 4}, {0, 3, 4}, {-2, 0, 0}};
  o.duration = 3;
  Tweens::MovePath(t, o);
  std::vector<float> nearest(o.points.size(), 1e9f);
  float longestStep = 0;
  Vector3 prev = t->position();
  // At 60 frames a second, 200 frames last 3.33 s, which covers the 3 s path and its end.
  for (int i = 0; i < 200; ++i) {
    world->Frame();
    longestStep = std::max(longestStep, Vector3::Distance(prev, t->position()));
    prev = t->position();
    for (size_t k = 0; k < o.points.size(); ++k)
      nearest[k] = std::min(nearest[k], Vector3::Distance(t->position(), o.points[k]));
  }
  // Positions are sampled once a frame, so a waypoint can fall between two samples. The straight
  // legs add up to about 18.4 units over 180 frames, or roughly 0.1 a frame, which leaves 0.15 as
  // a fair margin.
  for (size_t k = 0; k < nearest.size(); ++k) EXPECT_LT(nearest[k], 0.15f) << "waypoint " << k;
  // Linear easing on an arc-length path: an even speed, no jumps.
  EXPECT_LT(longestStep, 0.3f);
}

TEST_F(TweenTest, EasingShapesProgressAlongTheWay) {
  struct Case {
    Ease ease;
    float quarter;  // fraction of the way at a quarter of the time
  };
  // InOutSine gives (1 - cos(pi / 4)) / 2 = 0.1464, InQuad gives 0.25 squared, and OutQuad gives 1
  // - 0.75 squared = 0.4375.
  const Case cases[] = {{Ease::Linear, 0.25f}, {Ease::InOutSine, 0.1464f}, {Ease::InQuad, 0.0625f}, {Ease::OutQuad, 0.4375f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(Evaluate(c.ease, 0.25f), c.quarter, 1e-3);
    EXPECT_NEAR(Evaluate(c.ease, 0), 0, 1e-6);
    EXPECT_NEAR(Evaluate(c.ease, 1), 1, 1e-6);
  }
  Ease e;
  EXPECT_TRUE(EaseFromName("easeInOutSine", e));
  EXPECT_EQ(e, Ease::InOutSine);
  EXPECT_TRUE(EaseFromName("linear", e));
  EXPECT_EQ(e, Ease::Linear);
  EXPECT_FALSE(EaseFromName("wobble", e));

  // On the clock: a quarter of the way in time is 14.6 % of the way in space.
  Transform* t = Mover();
  PathTweenOptions o;
  o.points = {{100, 0, 0}};
  o.duration = 1;
  o.pathType = PathType::Linear;
  o.ease = Ease::InOutSine;
  Tweens::MovePath(t, o);
  world->RunFor(0.25);
  // The mover covers about 1.85 units a frame here, so a tolerance of 0.6 also catches an update
  // that is one frame off.
  EXPECT_NEAR(t->position().x, 14.64f, 0.6f);
}

TEST_F(TweenTest, OrientToPathTurnsTheForwardAlongTheMove) {
  Transform* t = Mover();
  PathTweenOptions o;
  o.points = {{10, 0, 0}, {10, 0, 10}};
  o.pathType = PathType::Linear;
  o.duration = 2;
  o.orientToPath = true;
  Tweens::MovePath(t, o);
  // The path is 20 units in 2 s, so 0.5 s is 5 units in, on the +x leg; one more second reaches
  // 15, on the +z leg.
  world->RunFor(0.5);
  EXPECT_GT(Vector3::Dot(t->forward(), {1, 0, 0}), 0.99f);
  world->RunFor(1.0);
  EXPECT_GT(Vector3::Dot(t->forward(), {0, 0, 1}), 0.99f);

  // With a look time the turn takes time.
  Transform* slow = Mover();
  // The options are reused: the path type, the 2 s duration and orientToPath carry over.
  o.points = {{-10, 0, 0}};
  o.lookTime = 0.6f;
  Tweens::MovePath(slow, o);
  world->Frame();
  EXPECT_LT(Vector3::Dot(slow->forward(), {-1, 0, 0}), 0.5f);
  // One second outlasts the 0.6 s look time while the 2 s move is still running.
  world->RunFor(1.0);
  EXPECT_GT(Vector3::Dot(slow->forward(), {-1, 0, 0}), 0.99f);
}

TEST_F(TweenTest, KillStopsWhereItIsAndKillWithCompleteJumpsToTheEnd) {
  Transform* a = Mover();
  Transform* b = Mover();
  int doneA = 0, doneB = 0;
  TweenHandle ha = Tweens::MoveTo(a, {10, 0, 0}, 1, Ease::Linear, [&] { ++doneA; });
  TweenHandle hb = Tweens::MoveTo(b, {10, 0, 0}, 1, Ease::Linear, [&] { ++doneB; });
  world->RunFor(0.5);
  ha.Kill();
  hb.Kill(true);
  float stopped = a->position().x;
  // One frame moves the object by 10 / 60 = 0.17, so 0.2 allows a single frame of difference.
  EXPECT_NEAR(stopped, 5, 0.2f);
  // Checked before the world steps again, so the jump has to happen within Kill itself.
  EXPECT_EQ(b->position(), (Vector3{10, 0, 0}));
  world->RunFor(1.0);
  EXPECT_EQ(a->position().x, stopped);
  EXPECT_EQ(doneA, 0);
  EXPECT_EQ(doneB, 1);
  ha.Kill();  // killing twice does nothing
  EXPECT_FALSE(ha.IsActive());
}

TEST_F(TweenTest, DestroyedTargetEndsSilentlyAndInactiveTargetWaits) {
  Transform* gone = Mover();
  int done = 0;
  TweenHandle h = Tweens::MoveTo(gone, {10, 0, 0}, 0.5f, Ease::Linear, [&] { ++done; });
  world->RunFor(0.2);
  Destroy(gone->gameObject());
  world->RunFor(1.0);
  EXPECT_EQ(done, 0);
  EXPECT_FALSE(h.IsActive());
  // Even a completing kill must not run the callback once the target is gone.
  h.Kill(true);
  EXPECT_EQ(done, 0);

  Transform* paused = Mover();
  TweenHandle p = Tweens::MoveTo(paused, {10, 0, 0}, 0.5f, Ease::Linear, [&] { ++done; });
  world->RunFor(0.1);
  paused->gameObject()->SetActive(false);
  world->RunFor(1.0);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(p.IsActive());
  paused->gameObject()->SetActive(true);
  // About 0.4 s of the tween was left when the object went inactive, so 0.5 s is enough if the
  // waiting time did not count.
  world->RunFor(0.5);
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, CompletionMessageAndChainedTweenFromTheCallback) {
  struct Receiver : Component {
    int completes = 0;
    void complete() { ++completes; }
    static void Reflect(TypeBuilder<Receiver>& t) { t.Method("complete", &Receiver::complete); }
  };
  // A static local runs the registration once per process, even when the test is repeated.
  static bool registered = RegisterComponent<Receiver>("TweenCompleteReceiver");
  ASSERT_TRUE(registered);
  Transform* t = Mover();
  auto* r = t->gameObject()->AddComponent<Receiver>();
  bool second = false;
  PathTweenOptions o;
  o.points = {{1, 0, 0}};
  o.duration = 0.2f;
  o.onCompleteMessage = "complete";
  // The new tween starts on the same transform while the first one is completing, so the tween
  // system has to accept additions at that moment.
  o.onComplete = [&, t] { Tweens::MoveTo(t, {1, 5, 0}, 0.2f, Ease::Linear, [&] { second = true; }); };
  Tweens::MovePath(t, o);
  // The two moves take 0.4 s together, which leaves 0.2 s of slack.
  world->RunFor(0.6);
  EXPECT_EQ(r->completes, 1);
  EXPECT_TRUE(second);
  EXPECT_EQ(t->position(), (Vector3{1, 5, 0}));
}

}  // namespace
