/*
 * Models playback as bookkeeping on the game clock, with clip lengths taken from a JSON catalogue.
 * Play, Pause and Stop set the flags, and Update advances the position and decides when the clip
 * ends or wraps. One-shots run beside the main clip as a list of remaining times. The paused flag
 * is set only while a clip plays, so Play takes it as a request to resume.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/Resources.h"
#include "engine/World.h"

namespace engine {

namespace Audio {

float ClipLength(std::string_view clip) {
  if (clip.empty()) return 0;
  // One catalogue per content folder, read on first use.
  static std::map<std::string, std::map<std::string, float, std::less<>>> catalogues;
  std::string key = Application::contentPath();
  auto it = catalogues.find(key);
  if (it == catalogues.end()) {
    std::map<std::string, float, std::less<>> lengths;
    std::string text;
    if (Resources::ReadContentText("Resources/Audio.json", text)) {
      std::string file = key + "/Resources/Audio.json";
      Json j = Json::parse(text, nullptr, false);
      if (j.is_discarded() || !j.is_object() || !j.contains("clips") || !j["clips"].is_object()) {
        Log::Error("Load error in " + file + ": expected an object with \"clips\"");
      } else {
        for (auto& [name, props] : j["clips"].items()) {
          auto len = props.is_object() ? props.find("length") : props.end();
          if (!props.is_object() || len == props.end() || !len->is_number() || len->get<float>() < 0) {
            Log::Error("Load error in " + file + ": clips." + name + ": expected {\"length\": seconds}");
            continue;
          }
          lengths[name] = len->get<float>();
        }
      }
    }
    // Stored even when the file could not be read or parsed, so a failed read is not repeated and
    // its clips keep length 0.
    it = catalogues.emplace(key, std::move(lengths)).first;
  }
  auto c = it->second.find(clip);
  return c == it->second.end() ? 0.0f : c->second;
}

}  // namespace Audio

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("mute", &AudioSource::mute)
      .Field("playOnAwake", &AudioSource::playOnAwake);
  t.Method("Play", &AudioSource::Play).Method("Stop", &AudioSource::Stop).Method("Pause", &AudioSource::Pause);
}
TB_REGISTER_COMPONENT(AudioSource)

void AudioSource::Play() {
  // Resuming keeps time_; a source that is not paused starts again from 0.
  if (paused_) {
    paused_ = false;
    return;
  }
  playing_ = true;
  time_ = 0;
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
  oneShots_.clear();
}

void AudioSource::Pause() {
  if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(std::string_view clipName, float) {
  ++oneShotCount_;
  lastOneShot_ = std::string(clipName);
  float len = Audio::ClipLength(clipName);
  // A clip of unknown or zero length is still counted above but does not make isPlaying true.
  if (len > 0) oneShots_.push_back({std::string(clipName), len});
}

bool AudioSource::isPlaying() const { return (playing_ && !paused_) || !oneShots_.empty(); }

void AudioSource::SetTime(float seconds) {
  float len = clipLength();
  time_ = Clamp(seconds, 0, std::max(len, 0.0f));
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  // A disabled source goes quiet, as it would on a device.
  Stop();
}

void AudioSource::Update() {
  // A negative pitch counts as 0, which freezes the position and the one-shots.
  float dt = Time::deltaTime() * std::max(0.0f, pitch);
  // One-shots age before the pause check, so pausing holds the main clip alone and isPlaying can
  // stay true meanwhile.
  for (auto& s : oneShots_) s.left -= dt;
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [](auto& s) { return s.left <= 0; }), oneShots_.end());
  if (!playing_ || paused_) return;
  float len = clipLength();
  time_ += dt;
  if (time_ < len) return;
  if (loop && len > 0) {
    // Carries the overshoot into the next round: at length 2, a time_ of 2.03 becomes 0.03.
    time_ = std::fmod(time_, len);
  } else if (loop) {
    time_ = 0;  // an unknown clip loops in place
  } else {
    // A non-looping clip of length 0 ends here on its first unpaused Update.
    playing_ = false;
    time_ = 0;
  }
}

}  // namespace engine
