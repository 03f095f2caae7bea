#pragma once
// The settings panel: two sliders and two toggles for the effect and music channels. A volume
// turned almost to nothing switches its channel off; switching a channel off remembers the
// volume so that switching it on again restores it. Every change is stored at once.
#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/UI.h"

class SoundManager : public engine::Component {
 public:
  /// Below this volume a slider switches its channel off.
  static constexpr float kSilent = 0.05f;

  /// The panel of the lobby; null when none has started.
  static SoundManager* Instance() { return _instance; }

  /// The stored values as read before the first frame.
  int HAVEMUSIC() const { return _haveMusic; }
  int HAVESOUND() const { return _haveSound; }
  float MUSICNUM() const { return _musicNum; }
  float SOUNDNUM() const { return _soundNum; }

  /// The effect slider moved to `value` (0..1).
  void SetSound(float value);
  /// The effect toggle changed; `isOn` is 1 or 0 (the toggle's own state is what counts).
  void SetHaveSound(int isOn);
  /// The music slider moved to `value` (0..1).
  void SetMusic(float value);
  /// The music toggle changed.
  void SetHaveMusic(int isOn);

  /// Sets the sliders and toggles to the current sound settings, without calling back.
  void ShowSoundSet();

  void Start() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<SoundManager>& t);

  int _haveMusic = 0;
  int _haveSound = 0;
  float _musicNum = 0;
  float _soundNum = 0;
  float _oldSoundValue = 0;
  float _oldMusicValue = 0;
  engine::Ref<engine::Slider> _soundSlider;
  engine::Ref<engine::Toggle> _soundToggle;
  engine::Ref<engine::Slider> _musicSlider;
  engine::Ref<engine::Toggle> _musicToggle;

 private:
  struct Channel;
  void ChangeVolume(const Channel& ch, float value);
  void ChangeSwitch(const Channel& ch);
  Channel Sound();
  Channel Music();

  static SoundManager* _instance;
};
