// The sounds of a match's moments, in one copy of the fight scene on the virtual clock: each
// moment starts its clip on the effects channel at the channel's volume, the sound object ends
// with its clip, and with effects switched off nothing sounds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/PlayerPrefs.h"
#include "items_fixture.h"
#include "support/Sounds.h"
#include "ui/SoundSet.h"

using namespace itemstest;
using tbtest::Playing;
using tbtest::PlayingClips;

namespace {

// Stored preferences outlast a single test, so both ends of each test delete them and reset the
// sound channels. Otherwise the volume or the off switch set by one test would reach the next. A
// test that changes a preference resets the channels again afterwards.
class MatchSoundTest : public ItemScene {
 protected:
  void SetUp() override {
    ItemScene::SetUp();
    engine::PlayerPrefs::DeleteAll();
    tbtest::ResetSoundChannels();
  }
  void TearDown() override {
    engine::PlayerPrefs::DeleteAll();
    tbtest::ResetSoundChannels();
    ItemScene::TearDown();
  }
};

// One row of the table. The action receives a newly built scene, and the clip list has to be
// sorted because it is compared with the playing clips as a whole, order included.
struct Moment {
  const char* name;
  std::function<void(Scene&)> happen;
  std::vector<std::string> heard;  // clips that start, sorted
};

const std::vector<Moment>& Moments() {
  // The table is built on the first call and shared by both tests, so the moments checked for
  // sound are the same ones checked for silence. The row with an empty list shows that another
  // character's coin makes no sound here.
  static const std::vector<Moment> moments = {
      {"the local player takes a gold coin", [](Scene& s) { s.logic->EatMoney(s.user, ToolManager::GOLDNUM); }, {"pick_gold"}},
      {"the local player takes a copper coin", [](Scene& s) { s.logic->EatMoney(s.user, ToolManager::COPPERNUM); }, {"pick_gold"}},
      {"the local player takes a dropped single coin", [](Scene& s) { s.logic->EatMoney(s.user, 1); }, {"pick_gold"}},
      {"another character takes a coin", [](Scene& s) { s.logic->EatMoney(s.other, ToolManager::GOLDNUM); }, {}},
      {"an item is used", [](Scene& s) { s.ss->UseSkill(s.user, 1, "use1"); }, {"item_use"}},
      {"a character falls off", [](Scene& s) { s.other->SetDead(0, {0, 0, 1}); }, {"fall"}},
      {"a character is blown away", [](Scene& s) { s.other->SetDead(2, {0, 0, 1}); }, {"blow_away"}},
      {"a character is hit", [](Scene& s) { s.other->BeHite(nullptr, 1, {0, 0, 1}); }, {"hit"}},
      {"a character becomes the ghost", [](Scene& s) { s.other->SetGhost(true); }, {"ghost_change"}},
  };
  return moments;
}

}  // namespace

TEST_F(MatchSoundTest, EachMomentStartsItsClipAtTheEffectVolumeAndItsSoundEnds) {
  engine::PlayerPrefs::SetFloat("SOUND", 0.3f);
  tbtest::ResetSoundChannels();
  for (const Moment& m : Moments()) {
    SCOPED_TRACE(m.name);
    Scene s = Build(kUser, "", {3, 0, 0});
    // Clips already sounding are noted first, so that the comparison counts only those the moment
    // starts.
    const std::vector<std::string> before = PlayingClips();
    m.happen(s);
    world->RunFrames(1);
    std::vector<std::string> now = PlayingClips();
    for (const std::string& clip : before) now.erase(std::find(now.begin(), now.end(), clip));
    EXPECT_EQ(now, m.heard);
    // Entries without a source, or whose source is not playing, are passed over; the rest must
    // carry the volume stored under SOUND.
    for (const auto& [id, source] : SoundSet::Instance().Sounds()) {
      if (source && source->isPlayingClip()) {
        EXPECT_FLOAT_EQ(source->volume, 0.3f) << source->clip;
      }
    }
    // Two seconds on, every one of these short sounds is over and its object gone.
    world->RunFor(2);
    for (const std::string& clip : m.heard) EXPECT_EQ(Playing(clip), 0) << clip;
  }
}

// Nothing is subtracted here: with effects off the whole list of playing clips must be empty,
// including whatever building the scene might start.
TEST_F(MatchSoundTest, WithEffectsSwitchedOffNoMomentSounds) {
  engine::PlayerPrefs::SetInt("HAVESOUND", SoundSet::kOff);
  tbtest::ResetSoundChannels();
  for (const Moment& m : Moments()) {
    SCOPED_TRACE(m.name);
    Scene s = Build(kUser, "", {3, 0, 0});
    m.happen(s);
    world->RunFrames(1);
    EXPECT_EQ(PlayingClips(), std::vector<std::string>{});
  }
}

// Unlike the pick-up sound, the flash appears for both the local player and the other character.
// It is a child of the taker named eat_silver, present after one frame and gone a second later.
TEST_F(MatchSoundTest, TheCoinPickUpFlashEndsWithinASecond) {
  Scene s = Build(kUser, "", {3, 0, 0});
  for (Person* taker : {s.user, s.other}) {
    SCOPED_TRACE(taker->UID());
    s.logic->EatMoney(taker, ToolManager::SILVERNUM);
    world->RunFrames(1);
    ASSERT_NE(taker->transform()->Find("eat_silver"), nullptr);
    world->RunFor(1);
    EXPECT_EQ(taker->transform()->Find("eat_silver"), nullptr);
  }
}
