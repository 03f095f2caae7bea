// Audio sources: silent, but their clock and state follow the clip catalogue.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Runs AudioSource objects on the world's clock and reads back whether they play and at what time.
// Source() makes a speaker with its clip and loop flag set; a test then calls Play(), Pause() or
// Stop(), lets the world run and compares the state. The last test swaps the fixture's world for
// one over a content folder it writes itself.
class AudioTest : public tbtest::EngineContentTest {
 protected:
  AudioSource* Source(const char* clip, bool loop) {
    auto* s = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    s->clip = clip;
    s->loop = loop;
    return s;
  }
};

TEST_F(AudioTest, TimeAdvancesWhilePlayingAndNonLoopingClipsStopAtTheirEnd) {
  struct Case {
    const char* clip;
    bool loop;
    double run;
    bool playing;
    float time;
  };
  // The Music rows fit a clip of 1.5 s: 1.6 s runs past its end, and 2.0 s looped gives 2.0 - 1.5
  // = 0.5. Unknown acts as a clip of no length: it stops at once, or when looped plays on with its
  // time held at 0.
  const Case cases[] = {
      {"Music", false, 1.0, true, 1.0f},   {"Music", false, 1.6, false, 0},  {"Music", true, 2.0, true, 0.5f},
      {"Unknown", false, 0.1, false, 0},   {"Unknown", true, 0.5, true, 0},  {"Click", false, 0.2, true, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clip) + (c.loop ? " looping" : "") + " after " + std::to_string(c.run));
    AudioSource* s = Source(c.clip, c.loop);
    s->Play();
    world->RunFor(c.run);
    EXPECT_EQ(s->isPlaying(), c.playing);
    EXPECT_NEAR(s->time(), c.time, 0.02f);
    Destroy(s->gameObject());
    // Destroy waits for the end of a frame, so this frame removes the speaker before the next row.
    world->Frame();
  }
}

TEST_F(AudioTest, PauseHoldsTheTimeStopRewindsAndOneShotsSoundOnTheirOwn) {
  AudioSource* s = Source("Music", false);
  s->Play();
  world->RunFor(0.5);
  s->Pause();
  world->RunFor(2.0);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.5f, 0.02f);
  s->UnPause();
  world->RunFor(0.5);
  EXPECT_NEAR(s->time(), 1.0f, 0.02f);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0);

  s->PlayOneShot("Click");
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->time(), 0);
  world->RunFor(0.3);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->oneShotCount(), 1);
  EXPECT_EQ(s->lastOneShot(), "Click");
}

TEST_F(AudioTest, PlayOnAwakeAndDisablingStopTheSource) {
  auto* go = GameObject::Create("Speaker");
  world->BeginBuild();
  auto* s = go->AddComponent<AudioSource>();
  s->clip = "Music";
  s->playOnAwake = true;
  // Outside a build, AddComponent would wake the source before clip and playOnAwake could be set;
  // here waking waits for EndBuild.
  world->EndBuild(go);
  EXPECT_TRUE(s->isPlaying());
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, MalformedCatalogueIsLoggedAndClipsLastZero) {
  tbtest::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Resources");
  std::ofstream(dir.path() / "Settings.json") << R"({ "layers": ["Default"], "tags": [] })";
  std::ofstream(dir.path() / "Resources" / "Audio.json") << R"({ "clips": { "Good": { "length": 2 }, "Bad": { "length": "long" } } })";
  // Without this reset, the new world would be built while the old one still existed.
  world.reset();
  auto o = tbtest::VirtualOptions();
  o.contentRoot = dir.str();
  world = std::make_unique<World>(o);
  LogCapture log;
  EXPECT_FLOAT_EQ(Audio::ClipLength("Good"), 2);
  EXPECT_FLOAT_EQ(Audio::ClipLength("Bad"), 0);
  EXPECT_TRUE(log.Contains("clips.Bad"));
}

}  // namespace
