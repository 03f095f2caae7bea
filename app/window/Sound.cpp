#include "Sound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace tb::app {
namespace {

// Inactive objects are collected too: Follow silences them, and their voices keep counting
// one-shots meanwhile.
void FindSources(engine::GameObject& go, std::vector<engine::AudioSource*>& out) {
  for (auto* s : go.GetComponents<engine::AudioSource>()) out.push_back(s);
  engine::Transform* t = go.transform();
  for (int i = 0; i < t->childCount(); ++i) FindSources(*t->GetChild(i)->gameObject(), out);
}

// Adding 0.5 rounds to the nearest step: 0.7 of 128 is 89.6 and gives 90, not 89.
int MixVolume(float v) { return static_cast<int>(engine::Clamp01(v) * MIX_MAX_VOLUME + 0.5f); }

// ALSA writes every step of a failed device search to stderr; the player logs the outcome once.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void SilenceAlsaErrors() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  // SDL opens the same library later and so shares its error handler.
  if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL))
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(QuietAlsa);
}

// Sample frames the mixer has handed to the device (written on the audio thread).
std::atomic<std::uint64_t> mixedFrames{0};
int frameBytes = 4;
void CountMixed(void*, Uint8*, int bytes) { mixedFrames += static_cast<std::uint64_t>(bytes / frameBytes); }

}  // namespace

SoundPlayer::SoundPlayer() {
  SilenceAlsaErrors();
  bool opened = false;
  {
    engine::StderrToLogFile chatter;  // ALSA tells stderr about every device it probes
    opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
  }
  if (!opened) {
    engine::Log::Warning(std::string("Window: no sound card, running silent (") + Mix_GetError() + ")");
    return;
  }
  Mix_Init(MIX_INIT_OGG);
  int channels = 2;
  Uint16 format = AUDIO_S16SYS;
  Mix_QuerySpec(&rate_, &format, &channels);
  frameBytes = channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);
  mixedFrames = 0;
  Mix_SetPostMix(CountMixed, nullptr);
  Mix_AllocateChannels(32);
  open_ = true;
  engine::Log::Info(std::string("Window: sound through ") + SDL_GetCurrentAudioDriver() + " at " + std::to_string(rate_) + " Hz");
}

SoundPlayer::~SoundPlayer() {
  if (!open_) return;
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HaltChannel(-1);
  for (auto& [name, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SoundPlayer::Chunk(const std::string& clip) {
  auto found = chunks_.find(clip);
  if (found != chunks_.end()) return found->second;
  std::string file = engine::Application::contentPath() + "/Resources/Audio/" + clip + ".ogg";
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
    if (Mix_Chunk* c = Chunk(s.clip)) v.channel = Start(c, s.clip, s.loop);
  }
  if (v.channel >= 0) Mix_Volume(v.channel, MixVolume(s.volume));
  v.lastTime = s.time();

  if (s.oneShotCount() > v.oneShots && s.isActiveAndEnabled() && !s.mute) {
    if (Mix_Chunk* c = Chunk(s.lastOneShot())) {
      int ch = Start(c, s.lastOneShot(), false);
      if (ch >= 0) Mix_Volume(ch, MixVolume(s.volume));
    }
  }
  v.oneShots = s.oneShotCount();
}

int SoundPlayer::Start(Mix_Chunk* chunk, const std::string& clip, bool loop) {
  int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  // Where in the device's output the clip starts, so a capture can be matched to the game.
  char line[160];
  std::snprintf(line, sizeof line, "Sound: %s at %.3f s of output, game %.3f s", clip.c_str(),
                static_cast<double>(mixedFrames.load()) / rate_, engine::Time::time());
  engine::Log::Debug(line);
  return channel;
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
    // Matched voices leave the old map, so what remains belongs to sources no longer found.
    if (found != voices_.end()) voices_.erase(found);
  }
  // Sources that are gone fall silent.
  for (auto& [ptr, v] : voices_)
    if (v.channel >= 0) Mix_HaltChannel(v.channel);
  voices_ = std::move(next);
}

int SoundPlayer::playing() const { return open_ ? Mix_Playing(-1) : 0; }

}  // namespace tb::app
