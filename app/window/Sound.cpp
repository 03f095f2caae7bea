#include "Sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <vector>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace tb::app {
namespace {

void FindSources(engine::GameObject& go, std::vector<engine::AudioSource*>& out) {
  for (auto* s : go.GetComponents<engine::AudioSource>()) out.push_back(s);
  engine::Transform* t = go.transform();
  for (int i = 0; i < t->childCount(); ++i) FindSources(*t->GetChild(i)->gameObject(), out);
}

int MixVolume(float v) { return static_cast<int>(engine::Clamp01(v) * MIX_MAX_VOLUME + 0.5f); }

}  // namespace

SoundPlayer::SoundPlayer() {
  bool opened = false;
  {
    engine::StderrToLogFile chatter;  // ALSA tells stderr about every device it probes
    opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
  }
  if (!opened) {
    engine::Log::Warning(std::string("Window: no sound (") + Mix_GetError() + ")");
    return;
  }
  Mix_AllocateChannels(32);
  open_ = true;
}

SoundPlayer::~SoundPlayer() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  for (auto& [name, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SoundPlayer::Chunk(const std::string& clip) {
  auto found = chunks_.find(clip);
  if (found != chunks_.end()) return found->second;
  std::string file = engine::Application::contentPath() + "/Resources/Audio/" + clip + ".wav";
  Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
  if (!chunk) engine::Log::Warning("Window: no sound file for clip \"" + clip + "\" (" + Mix_GetError() + ")");
  return chunks_[clip] = chunk;
}

void SoundPlayer::Follow(engine::AudioSource& s, Voice& v) {
  bool wanted = s.isActiveAndEnabled() && s.isPlayingClip() && !s.mute && !s.clip.empty();
  if (v.channel >= 0 && !Mix_Playing(v.channel)) v.channel = -1;  // the file ran out first
  // The engine started the clip over (its time went back); a loop's wrap-around is no restart.
  bool restarted = !s.loop && s.time() + 1e-3f < v.lastTime;
  if (v.channel >= 0 && (!wanted || restarted)) {
    Mix_HaltChannel(v.channel);
    v.channel = -1;
  }
  // A clip joins from its start; one already well under way when first seen stays silent.
  if (wanted && v.channel < 0 && (s.loop || s.time() < 0.1f)) {
    if (Mix_Chunk* c = Chunk(s.clip)) v.channel = Mix_PlayChannel(-1, c, s.loop ? -1 : 0);
  }
  if (v.channel >= 0) Mix_Volume(v.channel, MixVolume(s.volume));
  v.lastTime = s.time();

  if (s.oneShotCount() > v.oneShots && s.isActiveAndEnabled() && !s.mute) {
    if (Mix_Chunk* c = Chunk(s.lastOneShot())) {
      int ch = Mix_PlayChannel(-1, c, 0);
      if (ch >= 0) Mix_Volume(ch, MixVolume(s.volume));
    }
  }
  v.oneShots = s.oneShotCount();
}

void SoundPlayer::Update() {
  if (!open_) return;
  std::vector<engine::AudioSource*> sources;
  for (engine::GameObject* root : engine::World::Current().roots()) FindSources(*root, sources);
  std::map<const engine::AudioSource*, Voice> next;
  for (engine::AudioSource* s : sources) {
    auto found = voices_.find(s);
    // A new source at a reused address is a new voice: the handle tells them apart.
    Voice v = found != voices_.end() && found->second.source.get() == s ? found->second : Voice{engine::Ref<engine::AudioSource>(s)};
    if (found == voices_.end() || found->second.source.get() != s) v.oneShots = s->oneShotCount();
    Follow(*s, v);
    next[s] = v;
    if (found != voices_.end()) voices_.erase(found);
  }
  // Sources that are gone fall silent.
  for (auto& [ptr, v] : voices_)
    if (v.channel >= 0) Mix_HaltChannel(v.channel);
  voices_ = std::move(next);
}

int SoundPlayer::playing() const { return open_ ? Mix_Playing(-1) : 0; }

}  // namespace tb::app
