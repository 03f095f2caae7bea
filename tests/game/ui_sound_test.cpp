// Sound channels, the sources that join them and the settings panel, on the virtual clock with
// stored settings kept in memory.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "engine/UI.h"
#include "support/EngineTest.h"
#include "support/GameReset.h"
#include "support/Sounds.h"
#include "ui/ClickSound.h"
#include "ui/SoundCom.h"
#include "ui/SoundManager.h"
#include "ui/SoundSet.h"

using namespace engine;
namespace prefs = engine::PlayerPrefs;

namespace {

// Plays sources from the sound templates and checks how the two channels, effects and music,
// control their volume and whether they play. The settings live in three places that must agree:
// the stored values, the SoundSet channels and the panel's controls. The channels read the store
// when they are reset, so a test that prepares stored values writes them first and resets the
// channels afterwards. New sources are given a frame before they are played through a channel.
class SoundTest : public tbtest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    tbtest::ResetSoundChannels();
  }
  void TearDown() override {
    tbtest::ResetSoundChannels();
    EngineTest::TearDown();
  }
  /// One of the sound templates, started (registered with its channel).
  AudioSource* Spawn(const std::string& name) {
    // Uses EXPECT because ASSERT cannot return from a function that has a result; after a failed
    // load the caller gets nullptr.
    const Template* t = Resources::LoadTemplate("DynamicLoad/Sound/" + name);
    EXPECT_NE(t, nullptr) << name;
    GameObject* go = t ? Instantiate(*t) : nullptr;
    return go ? go->GetComponent<AudioSource>() : nullptr;
  }
  static SoundCom* Com(AudioSource* s) { return s->gameObject()->GetComponent<SoundCom>(); }
};

}  // namespace

// With nothing stored, the channels write their defaults: volumes of 0.5 as floats and switches of
// 1 as ints. The remembered volumes, OldSoundNum and OldMusicNum, are not created.
TEST_F(SoundTest, FirstRunStoresTheDefaultsAndPlaysAtHalfVolume) {
  SoundSet& set = SoundSet::Instance();
  EXPECT_EQ(prefs::KindOf("SOUND"), "float");
  EXPECT_EQ(prefs::KindOf("MUSIC"), "float");
  EXPECT_EQ(prefs::KindOf("HAVESOUND"), "int");
  EXPECT_EQ(prefs::KindOf("HAVEMUSIC"), "int");
  EXPECT_FLOAT_EQ(prefs::GetFloat("SOUND"), 0.5f);
  EXPECT_FLOAT_EQ(prefs::GetFloat("MUSIC"), 0.5f);
  EXPECT_EQ(prefs::GetInt("HAVESOUND"), 1);
  EXPECT_EQ(prefs::GetInt("HAVEMUSIC"), 1);
  EXPECT_FALSE(prefs::HasKey("OldSoundNum"));
  EXPECT_FALSE(prefs::HasKey("OldMusicNum"));

  AudioSource* click = Spawn("Click");
  AudioSource* bgm = Spawn("BGM_Main");
  world->Frame();
  Com(click)->Play();
  Com(bgm)->Play();
  EXPECT_TRUE(click->isPlaying());
  EXPECT_TRUE(bgm->isPlaying());
  EXPECT_FLOAT_EQ(click->volume, 0.5f);
  EXPECT_FLOAT_EQ(bgm->volume, 0.5f);
  EXPECT_EQ(Com(click)->_id, 1);
  EXPECT_EQ(Com(bgm)->_id, 1) << "each channel counts its own ids";
  EXPECT_EQ(set.Sounds().size(), 1u);
  EXPECT_EQ(set.Musics().size(), 1u);
}

// A volume counts only if stored as a float and a switch only if stored as an int; otherwise the
// default replaces it. So an int volume of 1 becomes 0.5, and a switch holding the text "2" or the
// real 2.0 becomes on, although the int 2 means off.
TEST_F(SoundTest, StoredValuesAreReadAndWrongKindsFallBackToTheFirstRunValues) {
  struct Case {
    const char* name;
    std::function<void()> store;
    float sound, music;
    bool haveSound, haveMusic;
  };
  const std::vector<Case> cases = {
      {"well-formed", [] {
         prefs::SetFloat("SOUND", 0.2f); prefs::SetFloat("MUSIC", 0.9f);
         prefs::SetInt("HAVESOUND", 1); prefs::SetInt("HAVEMUSIC", 2);
       }, 0.2f, 0.9f, true, false},
      {"any switch value but 1 is off", [] {
         prefs::SetFloat("SOUND", 0.4f); prefs::SetFloat("MUSIC", 0.4f);
         prefs::SetInt("HAVESOUND", 0); prefs::SetInt("HAVEMUSIC", 7);
       }, 0.4f, 0.4f, false, false},
      {"texts where numbers belong", [] {
         prefs::SetString("SOUND", "loud"); prefs::SetFloat("MUSIC", 0.3f);
         prefs::SetString("HAVESOUND", "2"); prefs::SetString("HAVEMUSIC", "off");
       }, 0.5f, 0.3f, true, true},
      {"int volumes and real switches", [] {
         prefs::SetInt("SOUND", 0); prefs::SetInt("MUSIC", 1);
         prefs::SetFloat("HAVESOUND", 2.0f); prefs::SetInt("HAVEMUSIC", 2);
       }, 0.5f, 0.5f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous case stored or had corrected. The new values must be in place
    // before the reset, which is when they are read.
    prefs::DeleteAll();
    c.store();
    tbtest::ResetSoundChannels();
    SoundSet& set = SoundSet::Instance();
    EXPECT_FLOAT_EQ(set.SOUND(), c.sound);
    EXPECT_FLOAT_EQ(set.MUSIC(), c.music);
    EXPECT_EQ(set.HAVESOUND(), c.haveSound);
    EXPECT_EQ(set.HAVEMUSIC(), c.haveMusic);
    // The store is of the right kinds again, so the panel reads the same values.
    EXPECT_EQ(prefs::KindOf("SOUND"), "float");
    EXPECT_EQ(prefs::KindOf("MUSIC"), "float");
    EXPECT_EQ(prefs::KindOf("HAVESOUND"), "int");
    EXPECT_EQ(prefs::KindOf("HAVEMUSIC"), "int");
    EXPECT_FLOAT_EQ(prefs::GetFloat("SOUND"), c.sound);
    // Compared with 1 rather than with a fixed number, since any other int means off.
    EXPECT_EQ(prefs::GetInt("HAVEMUSIC") == 1, c.haveMusic);
  }
}

// A remembered volume has no default to fall back to, so one of the wrong kind is deleted, while
// the valid 0.6 beside it is kept.
TEST_F(SoundTest, AWrongKindIsLoggedAndAWrongRememberedVolumeIsDropped) {
  prefs::SetString("SOUND", "loud");
  prefs::SetString("OldMusicNum", "x");
  prefs::SetFloat("OldSoundNum", 0.6f);
  // The capture must exist before the reset, because the reset reads the store and logs the wrong
  // kinds.
  LogCapture log;
  tbtest::ResetSoundChannels();
  EXPECT_TRUE(log.Contains("\"SOUND\""));
  EXPECT_TRUE(log.Contains("\"OldMusicNum\""));
  EXPECT_FALSE(prefs::HasKey("OldMusicNum"));
  EXPECT_FLOAT_EQ(prefs::GetFloat("OldSoundNum"), 0.6f);
}

TEST_F(SoundTest, ChannelChangesReachEveryLiveSourceOfThatChannelOnly) {
  SoundSet& set = SoundSet::Instance();
  std::vector<AudioSource*> effects = {Spawn("Click"), Spawn("PickGold"), Spawn("Countdown")};
  std::vector<AudioSource*> musics = {Spawn("BGM_Main"), Spawn("BGM_Fight")};
  world->Frame();
  for (auto* s : effects) s->Play();
  for (auto* s : musics) s->Play();
  Destroy(effects[1]->gameObject());
  world->Frame();
  // The destroyed source's pointer must leave the list too, or the loops below would use a dead
  // object.
  effects.erase(effects.begin() + 1);

  set.SOUND(0.3f);
  // Three effects joined and one was destroyed, which leaves two.
  EXPECT_EQ(set.Sounds().size(), 2u) << "the destroyed source is dropped";
  for (auto* s : effects) EXPECT_FLOAT_EQ(s->volume, 0.3f);
  for (auto* s : musics) EXPECT_FLOAT_EQ(s->volume, 0.5f) << "music keeps the volume its channel gave it at its start";

  set.MUSIC(0.8f);
  for (auto* s : musics) EXPECT_FLOAT_EQ(s->volume, 0.8f);
  for (auto* s : effects) EXPECT_FLOAT_EQ(s->volume, 0.3f);

  set.HAVESOUND(false);
  // Switching a channel off stops its sources at once and leaves the other channel alone.
  for (auto* s : effects) EXPECT_FALSE(s->isPlaying());
  for (auto* s : musics) EXPECT_TRUE(s->isPlaying());
  set.HAVESOUND(true);
  for (auto* s : effects) EXPECT_FALSE(s->isPlaying()) << "switching on starts nothing";

  set.HAVEMUSIC(false);
  for (auto* s : musics) EXPECT_FALSE(s->isPlaying());
  set.HAVEMUSIC(true);
  // Music differs from effects here: its sources start again when the channel is switched on.
  for (auto* s : musics) EXPECT_TRUE(s->isPlaying());

  set.Clear();
  EXPECT_TRUE(set.Sounds().empty());
  EXPECT_TRUE(set.Musics().empty());
}

TEST_F(SoundTest, ASourceOnASwitchedOffChannelStaysSilent) {
  prefs::SetFloat("SOUND", 0.5f);
  prefs::SetInt("HAVEMUSIC", 2);
  tbtest::ResetSoundChannels();
  GameObject* go = GameObject::Create("Bgm");
  auto* src = go->AddComponent<AudioSource>();
  src->clip = "bgm_main";
  src->loop = true;
  src->Play();  // as a source playing on awake would
  auto* com = go->AddComponent<SoundCom>();
  com->_sound = src;
  // False puts the source on the music channel, the one switched off above. Both fields have to be
  // set before the frame in which the component joins its channel.
  com->_idSound = false;
  world->Frame();
  EXPECT_FALSE(src->isPlaying()) << "registered while music is off and already playing";
  com->Play();
  EXPECT_FALSE(src->isPlaying());
  // Play on a switched-off channel must also leave no trace of a start in the component.
  EXPECT_FALSE(com->_start);
}

// At pitch 0.5 the clip falls behind the game clock by half a second per second. After 1.5 s the
// lag is 0.75 s and the source is still listed; after 2.5 s it is 1.25 s, over the limit of one
// second, and the source is gone from the list. The clip has then reached 1.25 s of its 4 s, so it
// is still playing.
TEST_F(SoundTest, APlayedEffectLeavesItsChannelOnceItLagsASecondBehind) {
  AudioSource* countdown = Spawn("Countdown");  // 4 s, not looping
  countdown->pitch = 0.5f;                      // its clip time runs at half the game clock
  world->Frame();
  SoundCom* com = Com(countdown);
  com->Play();
  world->RunFor(1.5);
  EXPECT_EQ(SoundSet::Instance().Sounds().count(com->_id), 1u);
  world->RunFor(1.0);
  EXPECT_EQ(SoundSet::Instance().Sounds().count(com->_id), 0u);
  EXPECT_TRUE(countdown->isPlaying());
}

namespace {

// Adds the settings panel and two playing sources per channel. The sources are played after the
// frame in which the panel starts, so the stored settings are already applied by then. If an
// ASSERT in SetUp fails, the test body does not run, which lets the tests use panel and mgr
// without checking them.
class SoundPanelTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    const Template* t = Resources::LoadTemplate("DynamicLoad/UI_2.0/SoundPanel");
    ASSERT_NE(t, nullptr);
    panel = Instantiate(*t);
    ASSERT_NE(panel, nullptr);
    mgr = panel->GetComponent<SoundManager>();
    ASSERT_NE(mgr, nullptr);
    for (const char* n : {"Click", "PickGold"}) effects.push_back(Spawn(n));
    for (const char* n : {"BGM_Main", "BGM_Fight"}) musics.push_back(Spawn(n));
    world->Frame();
    ASSERT_EQ(SoundManager::Instance(), mgr);
    for (auto* s : effects) s->Play();
    for (auto* s : musics) s->Play();
  }
  // The object shown while the channel is off, so active means switched off. The channel is
  // "Sound" or "Music", the name of the panel's child that holds the controls.
  GameObject* OnOff(const char* channel) const {
    return panel->transform()->Find(std::string(channel) + "/On/Off")->gameObject();
  }
  Slider* SliderOf(const char* channel) const {
    return panel->transform()->Find(std::string(channel) + "/Slider")->gameObject()->GetComponent<Slider>();
  }
  Toggle* ToggleOf(const char* channel) const {
    return panel->transform()->Find(std::string(channel) + "/Toggle")->gameObject()->GetComponent<Toggle>();
  }

  GameObject* panel = nullptr;
  SoundManager* mgr = nullptr;
  std::vector<AudioSource*> effects, musics;
};

}  // namespace

TEST_F(SoundPanelTest, StartReadsTheStoreAndAppliesItToTheChannels) {
  // The panel keeps its switches as stored, 1 for on and 2 for off, while SoundSet hands them out
  // as bool.
  EXPECT_EQ(mgr->HAVEMUSIC(), 1);
  EXPECT_EQ(mgr->HAVESOUND(), 1);
  EXPECT_FLOAT_EQ(mgr->MUSICNUM(), 0.5f);
  EXPECT_FLOAT_EQ(mgr->SOUNDNUM(), 0.5f);
  // Both stay 0 because no volume has been remembered yet.
  EXPECT_FLOAT_EQ(mgr->_oldSoundValue, 0);
  EXPECT_FLOAT_EQ(mgr->_oldMusicValue, 0);
}

TEST_F(SoundPanelTest, TurningAVolumeAlmostOffSwitchesTheChannelOffAndBack) {
  Slider* slider = SliderOf("Sound");
  Toggle* toggle = ToggleOf("Sound");
  slider->SetValue(0.04f);
  EXPECT_FALSE(toggle->isOn);
  EXPECT_TRUE(OnOff("Sound")->activeSelf());
  EXPECT_FALSE(SoundSet::Instance().HAVESOUND());
  for (auto* s : effects) EXPECT_FALSE(s->isPlaying());
  for (auto* s : musics) EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(prefs::GetInt("HAVESOUND"), 2);
  EXPECT_FLOAT_EQ(prefs::GetFloat("SOUND"), 0.04f);
  EXPECT_FLOAT_EQ(slider->value, 0.04f) << "the slider stays where it was dragged";
  EXPECT_FALSE(prefs::HasKey("OldSoundNum"));

  slider->SetValue(0.3f);
  EXPECT_TRUE(toggle->isOn);
  EXPECT_FALSE(OnOff("Sound")->activeSelf());
  EXPECT_TRUE(SoundSet::Instance().HAVESOUND());
  EXPECT_FLOAT_EQ(slider->value, 0.3f);
  for (auto* s : effects) EXPECT_FALSE(s->isPlaying()) << "sources do not restart by themselves";
  // The silent effects still receive the new volume, ready for their next play.
  for (auto* s : effects) EXPECT_FLOAT_EQ(s->volume, 0.3f);
  EXPECT_EQ(prefs::GetInt("HAVESOUND"), 1);
  EXPECT_FLOAT_EQ(prefs::GetFloat("SOUND"), 0.3f);
}

// Here the toggle drives the slider. Switching off saves 0.7 as OldMusicNum, moves the slider to 0
// and stops the music; switching on brings 0.7 back to the slider, the channel and the sources,
// which play again.
TEST_F(SoundPanelTest, SwitchingMusicOffRemembersTheVolumeAndOnRestoresIt) {
  Slider* slider = SliderOf("Music");
  Toggle* toggle = ToggleOf("Music");
  slider->SetValue(0.7f);
  toggle->SetIsOn(false);
  EXPECT_FLOAT_EQ(prefs::GetFloat("OldMusicNum"), 0.7f);
  EXPECT_FLOAT_EQ(slider->value, 0);
  EXPECT_TRUE(OnOff("Music")->activeSelf());
  EXPECT_EQ(prefs::GetInt("HAVEMUSIC"), 2);
  for (auto* s : musics) EXPECT_FALSE(s->isPlaying());
  EXPECT_FALSE(OnOff("Sound")->activeSelf()) << "the effect channel is untouched";

  toggle->SetIsOn(true);
  EXPECT_FLOAT_EQ(slider->value, 0.7f);
  EXPECT_FLOAT_EQ(SoundSet::Instance().MUSIC(), 0.7f);
  EXPECT_FALSE(OnOff("Music")->activeSelf());
  EXPECT_EQ(prefs::GetInt("HAVEMUSIC"), 1);
  for (auto* s : musics) {
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->volume, 0.7f);
  }
}

// The stored volume is 0 after switching off, so the volume to return to survives only in
// OldMusicNum. A second panel, built from the store alone, has to find it there.
TEST_F(SoundPanelTest, MusicSwitchedOffIsStoredSilentAndTheNextPanelShowsItSo) {
  SliderOf("Music")->SetValue(0.7f);
  ToggleOf("Music")->SetIsOn(false);
  EXPECT_FLOAT_EQ(prefs::GetFloat("MUSIC"), 0) << "the slider's move to 0 is a volume change";
  EXPECT_FLOAT_EQ(SoundSet::Instance().MUSIC(), 0);

  // The next lobby's panel reads what was stored.
  Destroy(panel);
  world->Frame();
  panel = Instantiate(*Resources::LoadTemplate("DynamicLoad/UI_2.0/SoundPanel"));
  // The old manager went with its panel, so the pointer has to be fetched again.
  mgr = panel->GetComponent<SoundManager>();
  world->Frame();
  EXPECT_FLOAT_EQ(mgr->MUSICNUM(), 0);
  EXPECT_EQ(mgr->HAVEMUSIC(), 2);
  EXPECT_FALSE(SoundSet::Instance().HAVEMUSIC());
  // The lobby sets the controls from those values; switching on brings the remembered volume.
  ToggleOf("Music")->SetIsOnWithoutNotify(mgr->HAVEMUSIC() == 1);
  // Set without notifying, so that filling in the controls does not run their handlers and count
  // as a change by the user.
  SliderOf("Music")->SetValueWithoutNotify(mgr->MUSICNUM());
  // This one does notify: the toggle goes from off to on, and its handler restores the remembered
  // 0.7.
  ToggleOf("Music")->SetIsOn(true);
  EXPECT_FLOAT_EQ(SliderOf("Music")->value, 0.7f);
  EXPECT_FLOAT_EQ(prefs::GetFloat("MUSIC"), 0.7f);
  EXPECT_EQ(prefs::GetInt("HAVEMUSIC"), 1);
}

TEST_F(SoundTest, TheHudsSetButtonOpensTheSettingsShowingWhatWasSetAndItsCloseButtonClosesThem) {
  // What the lobby's panel stored and applied.
  prefs::SetFloat("SOUND", 0.3f);
  prefs::SetFloat("MUSIC", 0.8f);
  prefs::SetInt("HAVESOUND", 1);
  prefs::SetInt("HAVEMUSIC", 2);
  // The channels read the store during SetUp, before the values above were written, so they are
  // brought in line by hand.
  SoundSet::Instance().SOUND(0.3f);
  SoundSet::Instance().MUSIC(0.8f);
  SoundSet::Instance().HAVEMUSIC(false);
  GameObject* hud = Instantiate(*Resources::LoadTemplate("DynamicLoad/UI_2.0/FightUI"));
  ASSERT_NE(hud, nullptr);
  world->Frame();
  GameObject* win = hud->transform()->Find("SetWin")->gameObject();
  EXPECT_FALSE(win->activeSelf());
  auto control = [&](const std::string& path) { return hud->transform()->Find("SetWin/Di/" + path)->gameObject(); };

  hud->transform()->Find("Set")->gameObject()->GetComponent<Button>()->Press();
  // Also requires the window's parents to be active, which activeSelf alone would not show.
  EXPECT_TRUE(win->activeInHierarchy());
  EXPECT_FLOAT_EQ(control("Sound/Slider")->GetComponent<Slider>()->value, 0.3f);
  EXPECT_TRUE(control("Sound/Toggle")->GetComponent<Toggle>()->isOn);
  EXPECT_FLOAT_EQ(control("Music/Slider")->GetComponent<Slider>()->value, 0.8f);
  EXPECT_FALSE(control("Music/Toggle")->GetComponent<Toggle>()->isOn);
  // Gives anything set off by the opening a frame to take effect before the channels are compared.
  world->Frame();
  EXPECT_FALSE(SoundSet::Instance().HAVEMUSIC()) << "opening the panel changes nothing";
  EXPECT_FLOAT_EQ(SoundSet::Instance().SOUND(), 0.3f);

  // The panel's controls work as the lobby's do, then its close button hides it.
  control("Sound/Slider")->GetComponent<Slider>()->SetValue(0.6f);
  EXPECT_FLOAT_EQ(prefs::GetFloat("SOUND"), 0.6f);
  hud->transform()->Find("SetWin/Close")->gameObject()->GetComponent<Button>()->Press();
  EXPECT_FALSE(win->activeSelf());
}

// The button sits in a closed panel during the frame in which ClickSound starts, so it has to be
// found while inactive; the toggle lies directly below the canvas and is active throughout. Each
// control is clicked with effects on and again with them off.
TEST_F(SoundTest, EveryButtonAndToggleBelowTheCanvasClicksAndNoneWithEffectsOff) {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<ClickSound>();
  GameObject* panel = GameObject::Create("Panel");
  panel->transform()->SetParent(canvas->transform());
  panel->SetActive(false);  // a closed panel's controls click once it opens
  GameObject* b = GameObject::Create("Button");
  b->transform()->SetParent(panel->transform());
  auto* button = b->AddComponent<Button>();
  GameObject* t = GameObject::Create("Toggle");
  t->transform()->SetParent(canvas->transform());
  auto* toggle = t->AddComponent<Toggle>();
  world->Frame();
  panel->SetActive(true);

  struct Case {
    const char* name;
    std::function<void()> click;
  };
  // Flipping the toggle from its current state makes each click a real change, whichever way it
  // stood.
  const std::vector<Case> cases = {{"button", [&] { button->Press(); }}, {"toggle", [&] { toggle->SetIsOn(!toggle->isOn); }}};
  for (bool on : {true, false}) {
    SoundSet::Instance().HAVESOUND(on);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (on ? ", effects on" : ", effects off"));
      c.click();
      world->Frame();
      EXPECT_EQ(tbtest::Playing("ui_click"), on ? 1 : 0);
      // Half a second lets the click run out, so the next case starts from zero playing clicks and
      // its count of 1 is its own.
      world->RunFor(0.5);
      EXPECT_EQ(tbtest::Playing("ui_click"), 0) << "the click is over";
    }
  }
}
