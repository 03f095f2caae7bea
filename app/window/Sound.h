#pragma once
// Sound through SDL2_mixer: mirrors the engine's audio sources every frame. A source whose
// main clip plays is heard on a channel of its own at its volume (looping when it loops),
// a stopped, paused, muted or vanished source is silenced, and each new one-shot is played
// once. Clips are Resources/Audio/<clip>.ogg below the content folder; each start is logged
// (debug) with its place in the device's output.
#include <map>
#include <memory>
#include <string>

#include "engine/Audio.h"

struct Mix_Chunk;

namespace tb::app {

class SoundPlayer {
 public:
  /// Opens the audio device; without one the player stays silent (logged once).
  SoundPlayer();
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  /// Brings the channels in line with the world's audio sources.
  void Update();
  /// Channels sounding now (tests and the log read it).
  int playing() const;

 private:
  struct Voice {
    engine::Ref<engine::AudioSource> source;
    int channel = -1;    // of the main clip, -1 = silent
    float lastTime = 0;  // the source's clip time at the last update
    int oneShots = 0;    // one-shots already played
  };
  Mix_Chunk* Chunk(const std::string& clip);
  /// Plays `chunk` on a free channel (-1: none free) and logs where it starts.
  int Start(Mix_Chunk* chunk, const std::string& clip, bool loop);
  void Follow(engine::AudioSource& s, Voice& v);

  bool open_ = false;
  int rate_ = 44100;  // of the device, frames per second
  std::map<std::string, Mix_Chunk*> chunks_;  // null: no file for the clip
  std::map<const engine::AudioSource*, Voice> voices_;
};

}  // namespace tb::app
