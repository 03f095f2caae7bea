/*
 * Connects the sound controls to SoundSet, which applies a change, and to the stored preferences,
 * which keep it. Start loads the stored values into SoundSet. Afterwards each bound setter builds
 * a Channel record and passes it to ChangeVolume or ChangeSwitch, so effects and music share one
 * path. ChangeSwitch itself calls ChangeVolume to silence a channel or bring back its remembered
 * volume.
 */
#include "ui/SoundManager.h"

#include "engine/PlayerPrefs.h"
#include "ui/SoundSet.h"

namespace prefs = engine::PlayerPrefs;

SoundManager* SoundManager::_instance = nullptr;

void SoundManager::Reflect(engine::TypeBuilder<SoundManager>& t) {
  t.Field("_soundSlider", &SoundManager::_soundSlider)
      .Field("_soundToggle", &SoundManager::_soundToggle)
      .Field("_musicSlider", &SoundManager::_musicSlider)
      .Field("_musicToggle", &SoundManager::_musicToggle)
      .Method("SetSound", &SoundManager::SetSound)
      .Method("SetHaveSound", &SoundManager::SetHaveSound)
      .Method("SetMusic", &SoundManager::SetMusic)
      .Method("SetHaveMusic", &SoundManager::SetHaveMusic);
}
TB_REGISTER_COMPONENT(SoundManager)

// The two channels differ only in their controls, keys and SoundSet members.
struct SoundManager::Channel {
  engine::Slider* slider;
  engine::Toggle* toggle;
  // Points at the component's own field, so a volume remembered through the record outlives it.
  float* oldValue;
  const char* volumeKey;
  const char* switchKey;
  const char* oldKey;
  // SoundSet uses one name for getter and setter; the types of these member pointers select the
  // overload, which is why the same name can fill two entries in Sound() and Music().
  bool (SoundSet::*isOn)() const;
  void (SoundSet::*setVolume)(float);
  void (SoundSet::*setOn)(bool);
};

SoundManager::Channel SoundManager::Sound() {
  return {_soundSlider.get(), _soundToggle.get(), &_oldSoundValue, "SOUND", "HAVESOUND", "OldSoundNum",
          &SoundSet::HAVESOUND, &SoundSet::SOUND, &SoundSet::HAVESOUND};
}

SoundManager::Channel SoundManager::Music() {
  return {_musicSlider.get(), _musicToggle.get(), &_oldMusicValue, "MUSIC", "HAVEMUSIC", "OldMusicNum",
          &SoundSet::HAVEMUSIC, &SoundSet::MUSIC, &SoundSet::HAVEMUSIC};
}

namespace {

// The "On/Off" mark sits beside the toggle, under the toggle's parent.
void ShowOnOff(engine::Toggle* toggle, bool show) {
  engine::Transform* parent = toggle ? toggle->transform()->parent() : nullptr;
  if (!parent) return;
  engine::Transform* mark = nullptr;
  // The mark's name contains a slash, which Find takes as a path separator, so direct children are
  // compared by their whole name first.
  for (int i = 0; i < parent->childCount() && !mark; ++i)
    if (parent->GetChild(i)->gameObject()->name == "On/Off") mark = parent->GetChild(i);
  if (!mark) mark = parent->Find("On/Off");
  if (mark) mark->gameObject()->SetActive(show);
}

}  // namespace

void SoundManager::Start() {
  _instance = this;
  SoundSet& set = SoundSet::Instance();  // writes the first-run values when there are none
  _haveMusic = SoundSet::StoredInt("HAVEMUSIC", SoundSet::kOn);
  _haveSound = SoundSet::StoredInt("HAVESOUND", SoundSet::kOn);
  _musicNum = SoundSet::StoredFloat("MUSIC", SoundSet::kDefaultVolume);
  _soundNum = SoundSet::StoredFloat("SOUND", SoundSet::kDefaultVolume);
  _oldSoundValue = SoundSet::StoredFloat("OldSoundNum", 0);
  _oldMusicValue = SoundSet::StoredFloat("OldMusicNum", 0);
  // Volumes are set before the switches because turning music on plays its registered sources,
  // which should start at the stored volume.
  set.SOUND(_soundNum);
  set.MUSIC(_musicNum);
  // Only kOn counts as on; kOff and any other stored number leave the channel off.
  set.HAVESOUND(_haveSound == SoundSet::kOn);
  set.HAVEMUSIC(_haveMusic == SoundSet::kOn);
}

// Reads SoundSet and not the fields filled in Start, since those are not updated when a control
// moves.
void SoundManager::ShowSoundSet() {
  const SoundSet& set = SoundSet::Instance();
  if (engine::Toggle* t = _soundToggle.get()) t->SetIsOnWithoutNotify(set.HAVESOUND());
  if (engine::Slider* s = _soundSlider.get()) s->SetValueWithoutNotify(set.SOUND());
  if (engine::Toggle* t = _musicToggle.get()) t->SetIsOnWithoutNotify(set.HAVEMUSIC());
  if (engine::Slider* s = _musicSlider.get()) s->SetValueWithoutNotify(set.MUSIC());
}

void SoundManager::OnDestroy() {
  // A panel started later has taken over the pointer, and destroying an older one must not clear
  // it.
  if (_instance == this) _instance = nullptr;
}

// Controls changed from here do not notify: only the player's own moves call back in, and the
// switch applies its volume change itself.
void SoundManager::ChangeVolume(const Channel& ch, float value) {
  SoundSet& set = SoundSet::Instance();
  (set.*ch.setVolume)(value);
  prefs::SetFloat(ch.volumeKey, value);
  // A value of 0.04 switches the channel off, while 0.05 does not. Raising the slider to 0.3 with
  // the toggle off switches it on again; with the toggle already on, only the volume changes.
  if (value < kSilent) {
    if (ch.toggle) ch.toggle->SetIsOnWithoutNotify(false);
    ShowOnOff(ch.toggle, true);
    (set.*ch.setOn)(false);
    prefs::SetInt(ch.switchKey, SoundSet::kOff);
  } else if (ch.toggle && !ch.toggle->isOn) {
    ch.toggle->SetIsOnWithoutNotify(true);
    ShowOnOff(ch.toggle, false);
    (set.*ch.setOn)(true);
    prefs::SetInt(ch.switchKey, SoundSet::kOn);
  }
}

void SoundManager::ChangeSwitch(const Channel& ch) {
  if (!ch.toggle) return;
  SoundSet& set = SoundSet::Instance();
  // The toggle already shows the new state while SoundSet still holds the old one; comparing them
  // tells which way the player switched.
  bool wasOn = (set.*ch.isOn)();
  // Moving the slider is a volume change like the player's own, stored with its switch; it may
  // turn the toggle off again (a remembered volume that is almost silent), so read it after.
  if (!wasOn && ch.toggle->isOn) {
    if (ch.slider) ch.slider->SetValueWithoutNotify(*ch.oldValue);
    ChangeVolume(ch, *ch.oldValue);
  } else if (wasOn && !ch.toggle->isOn) {
    // The slider must be read before it is zeroed below. Switching off at 0.6 remembers 0.6 and
    // moves the slider to 0; switching on puts both back to 0.6.
    if (ch.slider) *ch.oldValue = ch.slider->value;
    prefs::SetFloat(ch.oldKey, *ch.oldValue);
    if (ch.slider) ch.slider->SetValueWithoutNotify(0);
    ChangeVolume(ch, 0);
  }
  // When switching on, ChangeVolume finds the toggle already on and leaves the switch alone, so it
  // is these last steps that turn the channel on and store that.
  bool on = ch.toggle->isOn;
  (set.*ch.setOn)(on);
  ShowOnOff(ch.toggle, !on);
  prefs::SetInt(ch.switchKey, on ? SoundSet::kOn : SoundSet::kOff);
}

void SoundManager::SetSound(float value) { ChangeVolume(Sound(), value); }
void SoundManager::SetMusic(float value) { ChangeVolume(Music(), value); }
void SoundManager::SetHaveSound(int) { ChangeSwitch(Sound()); }
void SoundManager::SetHaveMusic(int) { ChangeSwitch(Music()); }
