/*
 * Keeps the volume and switch of the two channels and pushes each change to the registered
 * sources. The constructor loads the stored settings, repairing values of the wrong kind, and the
 * setters then change only memory and live sources. Sources are held by id without ownership, and
 * dead ones are dropped whenever a setter walks the map.
 */
#include "ui/SoundSet.h"

#include "engine/Log.h"
#include "engine/PlayerPrefs.h"

namespace prefs = engine::PlayerPrefs;

namespace {

// A missing key has an empty kind and is not wrong; the getters then supply the fallback.
bool Wrong(const std::string& key, const char* kind) {
  std::string have = prefs::KindOf(key);
  if (have.empty() || have == kind) return false;
  engine::Log::Warning("SoundSet: stored \"" + key + "\" is a " + have + ", expected a " + kind +
                       "; using the first-run value");
  return true;
}

// Drops dead sources while applying `fn` to the live ones.
template <class Fn>
void ForLive(std::map<int, engine::Ref<engine::AudioSource>>& dic, Fn fn) {
  for (auto it = dic.begin(); it != dic.end();) {
    if (engine::AudioSource* s = it->second.get()) {
      fn(*s);
      ++it;
    } else {
      // erase returns the next entry, so the loop must not advance again here.
      it = dic.erase(it);
    }
  }
}

}  // namespace

SoundSet& SoundSet::Instance() {
  static SoundSet instance;
  return instance;
}

float SoundSet::StoredFloat(const std::string& key, float fallback) {
  if (Wrong(key, "float")) return fallback;
  return prefs::GetFloat(key, fallback);
}

int SoundSet::StoredInt(const std::string& key, int fallback) {
  if (Wrong(key, "int")) return fallback;
  return prefs::GetInt(key, fallback);
}

// Runs inside the initialisation of the static in Instance(), so nothing called from here may call
// Instance() again.
SoundSet::SoundSet() { ReadStored(); }

void SoundSet::ReadStored() {
  // "SOUND" alone decides whether this is a first run; when it is absent all four values are
  // overwritten.
  if (!prefs::HasKey("SOUND")) {
    _sound = _music = kDefaultVolume;
    _haveSound = _haveMusic = true;
    prefs::SetFloat("SOUND", kDefaultVolume);
    prefs::SetFloat("MUSIC", kDefaultVolume);
    prefs::SetInt("HAVESOUND", kOn);
    prefs::SetInt("HAVEMUSIC", kOn);
    return;
  }
  _sound = StoredFloat("SOUND", kDefaultVolume);
  _music = StoredFloat("MUSIC", kDefaultVolume);
  _haveSound = StoredInt("HAVESOUND", kOn) == kOn;
  _haveMusic = StoredInt("HAVEMUSIC", kOn) == kOn;
  // Heal a damaged store so the panel and the next start read sound values again.
  if (prefs::KindOf("SOUND") != "float") prefs::SetFloat("SOUND", _sound);
  // Rewrites a missing or mistyped value from the field just read: "MUSIC" stored as an int has
  // become 0.5 and is saved as that float.
  if (prefs::KindOf("MUSIC") != "float") prefs::SetFloat("MUSIC", _music);
  if (prefs::KindOf("HAVESOUND") != "int") prefs::SetInt("HAVESOUND", _haveSound ? kOn : kOff);
  if (prefs::KindOf("HAVEMUSIC") != "int") prefs::SetInt("HAVEMUSIC", _haveMusic ? kOn : kOff);
  for (const char* key : {"OldSoundNum", "OldMusicNum"})
    if (Wrong(key, "float")) prefs::DeleteKey(key);
}

void SoundSet::SOUND(float volume) {
  _sound = volume;
  ForLive(_soundDic, [&](engine::AudioSource& s) { s.SetVolume(volume); });
}

void SoundSet::MUSIC(float volume) {
  _music = volume;
  ForLive(_musicDic, [&](engine::AudioSource& s) { s.SetVolume(volume); });
}

void SoundSet::HAVESOUND(bool on) {
  _haveSound = on;
  ForLive(_soundDic, [&](engine::AudioSource& s) {
    if (!on) s.Stop();
  });
}

void SoundSet::HAVEMUSIC(bool on) {
  _haveMusic = on;
  ForLive(_musicDic, [&](engine::AudioSource& s) {
    // Calls Play even when the channel was already on.
    if (on) s.Play();
    else s.Stop();
  });
}

int SoundSet::RegSound(engine::AudioSource* sound) {
  _soundDic[++_soundIndex] = sound;
  return _soundIndex;
}

int SoundSet::RegMusic(engine::AudioSource* music) {
  _musicDic[++_musicIndex] = music;
  return _musicIndex;
}

void SoundSet::Clear() {
  // The id counters keep running, so an id issued before Clear cannot remove a source registered
  // after it.
  _soundDic.clear();
  _musicDic.clear();
}
