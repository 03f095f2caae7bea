#pragma once
// What the world would let a person hear: the clips of the audio sources that play now.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/World.h"

namespace tbtest {

/// Clips of every active, enabled audio source of the world whose main clip plays, sorted.
inline std::vector<std::string> PlayingClips() {
  std::vector<std::string> clips;
  for (engine::GameObject* root : engine::World::Current().roots())
    for (auto* s : root->GetComponentsInChildren<engine::AudioSource>())
      if (s->isActiveAndEnabled() && s->isPlayingClip()) clips.push_back(s->clip);
  std::sort(clips.begin(), clips.end());
  return clips;
}

/// How many of the playing clips are `clip`.
inline int Playing(const std::string& clip) {
  auto clips = PlayingClips();
  return static_cast<int>(std::count(clips.begin(), clips.end(), clip));
}

}  // namespace tbtest
