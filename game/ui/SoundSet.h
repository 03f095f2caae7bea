#pragma once
// The two sound channels, effects and music: volume 0..1 and an on/off switch each. Changes apply
// at once to every audio source registered with the channel. The values are remembered in the
// stored settings by the settings panel (SoundManager); this class only reads them.
#include <map>
#include <string>

#include "engine/Audio.h"
#include "engine/Object.h"

class SoundSet {
 public:
  /// First-run values of the stored keys.
  static constexpr float kDefaultVolume = 0.5f;
  static constexpr int kOn = 1;
  /// What the panel stores for a channel switched off ("any value but 1 is off").
  static constexpr int kOff = 2;

  /// The channels of the run, created on first use from the stored settings.
  static SoundSet& Instance();
  /// Reads the four channel values from the stored settings, writing first-run values into an
  /// empty store and healing a damaged one; done on first use. Registered sources keep their volume.
  void ReadStored();

  /// A stored float, `fallback` when missing or of another kind (logged: it is a damaged store).
  static float StoredFloat(const std::string& key, float fallback);
  /// A stored int, `fallback` when missing or of another kind (logged).
  static int StoredInt(const std::string& key, int fallback);

  float SOUND() const { return _sound; }
  float MUSIC() const { return _music; }
  bool HAVESOUND() const { return _haveSound; }
  bool HAVEMUSIC() const { return _haveMusic; }
  /// Sets the effect volume of every registered effect source that still exists.
  void SOUND(float volume);
  /// Sets the music volume of every registered music source that still exists.
  void MUSIC(float volume);
  /// Off stops every registered effect source; on starts nothing.
  void HAVESOUND(bool on);
  /// On plays every registered music source, off stops them.
  void HAVEMUSIC(bool on);

  /// Registers an effect source; returns its id (1, 2, ...). The source is not owned.
  int RegSound(engine::AudioSource* sound);
  /// Registers a music source with its own ids.
  int RegMusic(engine::AudioSource* music);
  void RemoveSound(int id) { _soundDic.erase(id); }
  void RemoveMusic(int id) { _musicDic.erase(id); }
  /// Unregisters every source of both channels.
  void Clear();

  /// Registered sources by id; entries may be dead until the next change drops them.
  const std::map<int, engine::Ref<engine::AudioSource>>& Sounds() const { return _soundDic; }
  const std::map<int, engine::Ref<engine::AudioSource>>& Musics() const { return _musicDic; }

 private:
  SoundSet();

  float _sound = 1;
  float _music = 1;
  bool _haveSound = true;
  bool _haveMusic = true;
  std::map<int, engine::Ref<engine::AudioSource>> _soundDic;
  std::map<int, engine::Ref<engine::AudioSource>> _musicDic;
  int _soundIndex = 0;
  int _musicIndex = 0;
};
