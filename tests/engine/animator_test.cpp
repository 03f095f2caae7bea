// Animator: parameters select clips, clips fire their events once per pass on the frame clock.
#include <gtest/gtest.h>

#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Writes down what the animation events call, in order and with their arguments. Events find a
// method by the string given in Reflect, so those strings have to match the names used in the
// clips.
class AnimProbe : public Component {
 public:
  std::vector<std::string> calls;
  int count = 0;
  void Record(const std::string& s) { calls.push_back(s); }
  void Count() { ++count; }
  void Step(int i) { calls.push_back("step " + std::to_string(i)); }
  // std::to_string prints six decimals, so 2.5 is "2.500000" and is cut to "2.50".
  void Scale(float f) { calls.push_back("scale " + std::to_string(f).substr(0, 4)); }
  static void Reflect(TypeBuilder<AnimProbe>& t) {
    t.Method("Record", &AnimProbe::Record).Method("Count", &AnimProbe::Count).Method("Step", &AnimProbe::Step).Method("Scale", &AnimProbe::Scale);
  }
};
TB_REGISTER_COMPONENT(AnimProbe)

AnimationEvent Ev(float time, std::string arg) { return {time, "Record", MethodArg::Text(std::move(arg))}; }

class AnimatorTest : public tbtest::EngineContentTest {
 protected:
  /// An object with a probe and an animator holding `clips` inline.
  std::pair<AnimProbe*, Animator*> Make(std::vector<AnimationClip> clips, std::string def = "") {
    // Probe and animator share one object, which is where the events look for their receivers.
    GameObject* go = GameObject::Create("Animated");
    auto* probe = go->AddComponent<AnimProbe>();
    auto* ani = go->AddComponent<Animator>();
    ani->clips = std::move(clips);
    ani->defaultClip = std::move(def);
    return {probe, ani};
  }
};

TEST_F(AnimatorTest, ClipEventsFireOncePerPassInTimeOrder) {
  struct Case {
    const char* name;
    bool loop;
    float speed;
    double run;
    std::vector<std::string> expected;
  };
  // At 1.2 s the 0.5 s loop has finished two passes and fired only "start" of the third, whose
  // "mid" is due at 1.25, hence seven calls. Double speed covers the same 1.2 s of clip time in
  // 0.6 s.
  const Case cases[] = {
      // Events at 0 and at the very end count; a held clip fires nothing more.
      {"once", false, 1, 2.0, {"start", "mid", "end"}},
      {"looping", true, 1, 1.2, {"start", "mid", "end", "start", "mid", "end", "start"}},
      {"double speed", true, 2, 0.6, {"start", "mid", "end", "start", "mid", "end", "start"}},
      {"frozen", true, 0, 2.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The events are listed out of time order on purpose, so the expected lists prove that firing
    // goes by time.
    AnimationClip clip{"Pulse", 0.5f, c.loop, true, 0, "", "", {Ev(0.5f, "end"), Ev(0, "start"), Ev(0.25f, "mid")}};
    auto [probe, ani] = Make({clip});
    ani->speed = c.speed;
    world->RunFor(c.run);
    EXPECT_EQ(probe->calls, c.expected);
    Destroy(probe->gameObject());
    world->Frame();
  }
}

// The clip is stopped at about 0.3 s, before its event at 0.4. Were the frozen 2 s counted, they
// would add four passes; instead the last 0.2 s reaches 0.5 and fires a single tick.
TEST_F(AnimatorTest, SpeedZeroFreezesTimeAndEventsUntilResumed) {
  auto [probe, ani] = Make({{"Loop", 0.5f, true, true, 0, "", "", {Ev(0.4f, "tick")}}});
  world->RunFor(0.3);
  float frozenAt = ani->playbackTime();
  ani->speed = 0;
  world->RunFor(2.0);
  EXPECT_TRUE(probe->calls.empty());
  EXPECT_FLOAT_EQ(ani->playbackTime(), frozenAt);
  ani->speed = 1;
  world->RunFor(0.2);
  EXPECT_EQ(probe->calls, std::vector<std::string>{"tick"});
}

TEST_F(AnimatorTest, DisabledAnimatorOrInactiveObjectFiresNothing) {
  auto [probe, ani] = Make({{"Loop", 0.2f, true, true, 0, "", "", {Ev(0.1f, "tick")}}});
  ani->SetEnabled(false);
  world->RunFor(1.0);
  EXPECT_TRUE(probe->calls.empty());
  ani->SetEnabled(true);
  probe->gameObject()->SetActive(false);
  world->RunFor(1.0);
  EXPECT_TRUE(probe->calls.empty());
  probe->gameObject()->SetActive(true);
  // 0.15 s passes the event at 0.1 once; the next one would come at 0.3.
  world->RunFor(0.15);
  EXPECT_EQ(probe->calls.size(), 1u);
}

TEST_F(AnimatorTest, IntegerParameterSelectsClipsAndFallsBackToTheDefault) {
  // The fourth field says whether the parameter may select the clip and the fifth is the value
  // that does. "Open" starts although nothing was set, since "state" counts as 0 until then, and
  // "Idle" is reachable only as the default.
  auto [probe, ani] = Make({{"Open", 0.2f, false, true, 0, "", "", {Ev(0, "open")}},
                            {"Close", 0.2f, false, true, 1, "", "", {Ev(0, "close")}},
                            {"Idle", 0.2f, true, false, 0, "", "", {Ev(0, "idle")}}},
                           "Idle");
  world->RunFor(0.5);
  EXPECT_EQ(ani->currentClip(), "Open");
  ani->SetInteger("state", 1);
  EXPECT_EQ(ani->GetInteger("state"), 1);
  world->RunFor(0.5);
  // Setting the value the animator already has does not restart its clip.
  ani->SetInteger("state", 1);
  world->RunFor(0.5);
  // No clip has the value 9, so the default takes over. It loops every 0.2 s, so 0.3 s fires
  // "idle" at 0 and again at 0.2.
  ani->SetInteger("state", 9);
  world->RunFor(0.3);
  EXPECT_EQ(ani->currentClip(), "Idle");
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"open", "close", "idle", "idle"}));
}

TEST_F(AnimatorTest, PlayRunsANamedClipUntilTheParameterSelectsAnother) {
  auto [probe, ani] = Make({{"Open", 0.2f, false, true, 0, "", "", {Ev(0.1f, "open")}},
                            {"Close", 0.2f, false, true, 1, "", "", {Ev(0.1f, "close")}},
                            {"Flash", 0.2f, false, false, 0, "", "", {Ev(0.1f, "flash")}}});
  world->RunFor(0.3);
  // "state" is still 0, yet "Open" does not come back, because only a change of the parameter
  // selects anew. The failed Play leaves "Flash" running, as its recorded event shows.
  EXPECT_TRUE(ani->Play("Flash"));
  EXPECT_FALSE(ani->Play("Nope"));
  world->RunFor(0.3);
  EXPECT_EQ(ani->currentClip(), "Flash");
  // "Flash" does not loop, so after 0.3 s it is held at its end of 0.2 s.
  EXPECT_TRUE(ani->isAtEnd());
  ani->SetInteger("state", 1);
  world->RunFor(0.3);
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"open", "flash", "close"}));
}

TEST_F(AnimatorTest, ControllerResourceWithInlineOverrideNextClipsAndTriggers) {
  GameObject* go = Instantiate(*Resources::LoadTemplate("Test/Cover"));
  ASSERT_NE(go, nullptr);
  auto* probe = go->GetComponent<AnimProbe>();
  auto* ani = go->GetComponent<Animator>();
  world->RunFor(0.5);
  // The inline "Open" replaces the controller's one; its int and float args arrive typed.
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"step 7", "scale 2.50", "inline"}));
  // Only calls is cleared between the stages. count is not, so the 4 below also shows that nothing
  // called Count during the first stage.
  probe->calls.clear();
  ani->SetInteger("state", 1);
  // The extra 0.01 s is a margin, so that frame rounding does not cut off the last of the four
  // Count calls.
  world->RunFor(0.4 + 0.25 * 4 + 0.01);
  EXPECT_EQ(ani->currentClip(), "Closed");
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"closing", "closed"}));
  EXPECT_EQ(probe->count, 4);
  probe->calls.clear();
  // The trigger changes the clip while "state" stays at 1.
  ani->SetTrigger("injure");
  world->RunFor(0.3);
  EXPECT_EQ(probe->calls, std::vector<std::string>{"hit"});
  EXPECT_EQ(ani->currentClip(), "Hit");
}

TEST_F(AnimatorTest, EventsReachEveryComponentWithTheMethodAndMissingReceiversAreLoggedOnce) {
  LogCapture log;
  // Both events fall at 0.05 in a 0.1 s loop, so 0.5 s holds five passes. Each probe gets "x" five
  // times, while the event without a receiver comes up as often but is logged once.
  auto [probe, ani] = Make({{"Loop", 0.1f, true, true, 0, "", "", {{0.05f, "Nobody", {}}, Ev(0.05f, "x")}}});
  auto* second = probe->gameObject()->AddComponent<AnimProbe>();
  world->RunFor(0.5);
  EXPECT_EQ(probe->calls.size(), 5u);
  EXPECT_EQ(second->calls.size(), 5u);
  EXPECT_EQ(log.Count("no receiver for the event \"Nobody\""), 1);
}

TEST_F(AnimatorTest, EventThatDestroysOrDisablesTheAnimatorStopsTheRestOfThePass) {
  struct Killer : Component {
    int calls = 0;
    void Kill() {
      ++calls;
      GetComponent<Animator>()->SetEnabled(false);
    }
    static void Reflect(TypeBuilder<Killer>& t) { t.Method("Kill", &Killer::Kill); }
  };
  // A static local, so the type is registered once even if the test body runs again in the same
  // process.
  static bool registered = RegisterComponent<Killer>("AnimatorKiller");
  ASSERT_TRUE(registered);
  GameObject* go = GameObject::Create("K");
  auto* k = go->AddComponent<Killer>();
  auto* probe = go->AddComponent<AnimProbe>();
  auto* ani = go->AddComponent<Animator>();
  // Both events have the same time, so list order decides and "Kill" comes first. It disables the
  // animator, which has to drop "after" in the same pass; the single call over a run of ten loop
  // lengths shows that it also stays stopped.
  ani->clips = {{"A", 0.1f, true, true, 0, "", "", {{0.05f, "Kill", {}}, Ev(0.05f, "after")}}};
  world->RunFor(1.0);
  EXPECT_EQ(k->calls, 1);
  EXPECT_TRUE(probe->calls.empty());
}

TEST_F(AnimatorTest, BadControllerDataIsALoadErrorNamingTheFile) {
  LogCapture log;
  GameObject* go = Instantiate(*Resources::LoadTemplate("Test/BrokenController"));
  ASSERT_NE(go, nullptr);
  // A broken controller still gives an object, only with no current clip, whereas the bad clip
  // below makes Instantiate return null.
  world->RunFor(0.2);
  EXPECT_TRUE(log.Contains("Broken.json")) << (log.lines().empty() ? "" : log.lines()[0]);
  // The log has to quote this spelling as it stands, so do not correct it here.
  EXPECT_TRUE(log.Contains("lenght"));
  EXPECT_EQ(go->GetComponent<Animator>()->currentClip(), "");

  // Without this, lines from the first half could satisfy the checks that follow.
  log.Clear();
  EXPECT_EQ(Instantiate(*Resources::LoadTemplate("Test/BadClip")), nullptr);
  EXPECT_TRUE(log.Contains("BadClip.json"));
  EXPECT_TRUE(log.Contains("arg"));
}

TEST_F(AnimatorTest, CopiedAnimatorKeepsItsInlineClips) {
  auto [probe, ani] = Make({{"A", 0.2f, false, true, 0, "", "", {Ev(0.1f, "copied"), {0.15f, "Step", MethodArg::Int(3)}}}});
  GameObject* copy = Instantiate(*probe->gameObject());
  ASSERT_NE(copy, nullptr);
  // The original goes before any time passes, so the calls can come only from clips the copy holds
  // itself. The run of 0.3 s covers both events, at 0.1 and 0.15.
  Destroy(probe->gameObject());
  world->RunFor(0.3);
  EXPECT_EQ(copy->GetComponent<AnimProbe>()->calls, (std::vector<std::string>{"copied", "step 3"}));
}

}  // namespace
