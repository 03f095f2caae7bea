#pragma once
// Audio sources. Nothing is heard: a source keeps the state the game reads (playing, time,
// volume) and runs on the game clock. Clip lengths come from the optional catalogue
// content/Resources/Audio.json, {"clips": {"name": {"length": seconds}}}; a clip not in it lasts 0 s.
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"

namespace engine {

template <class T>
class TypeBuilder;

namespace Audio {
/// Seconds of the named clip; 0 when the catalogue does not list it.
float ClipLength(std::string_view clip);
}  // namespace Audio

class AudioSource : public Component {
 public:
  std::string clip;  ///< clip name of the catalogue
  float volume = 1;  ///< 0..1
  float pitch = 1;   ///< playback speed factor
  bool loop = false;
  bool mute = false;
  bool playOnAwake = false;  ///< plays whenever the source is enabled

  /// Starts the clip from its beginning (resumes instead when paused).
  void Play();
  /// Stops and rewinds.
  void Stop();
  void Pause();
  void UnPause();
  /// Plays `clipName` once on top, at volume x volumeScale, without touching the main clip.
  void PlayOneShot(std::string_view clipName, float volumeScale = 1);
  void SetVolume(float v) { volume = Clamp01(v); }

  /// The main clip plays or a one-shot is still sounding.
  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  /// The main clip itself sounds (started, not paused, not over); one-shots aside.
  bool isPlayingClip() const { return playing_ && !paused_; }
  /// Seconds into the main clip.
  float time() const { return time_; }
  void SetTime(float seconds);
  /// Seconds of the main clip.
  float clipLength() const { return Audio::ClipLength(clip); }
  /// One-shots started over the source's life (headless runs check what would have sounded).
  int oneShotCount() const { return oneShotCount_; }
  const std::string& lastOneShot() const { return lastOneShot_; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  static void Reflect(TypeBuilder<AudioSource>& t);

 private:
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0;
  struct OneShot {
    std::string clip;
    float left;
  };
  std::vector<OneShot> oneShots_;
  int oneShotCount_ = 0;
  std::string lastOneShot_;
};

}  // namespace engine
