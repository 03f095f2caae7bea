#include "ui/SoundCom.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "resources/IOCom.h"
#include "ui/SoundSet.h"

void SoundCom::Reflect(engine::TypeBuilder<SoundCom>& t) {
  t.Field("_sound", &SoundCom::_sound).Field("_idSound", &SoundCom::_idSound).Method("Play", &SoundCom::Play);
}
TB_REGISTER_COMPONENT(SoundCom)

bool SoundCom::ChannelOn() const {
  SoundSet& set = SoundSet::Instance();
  return _idSound ? set.HAVESOUND() : set.HAVEMUSIC();
}

void SoundCom::Awake() {
  // A source that plays on awake is stopped before anything can hear it when its channel is off.
  engine::AudioSource* source = _sound.get();
  if (source && source->isPlaying() && !ChannelOn()) source->Stop();
}

void SoundCom::Start() {
  engine::AudioSource* source = _sound.get();
  SoundSet& set = SoundSet::Instance();
  _id = _idSound ? set.RegSound(source) : set.RegMusic(source);
  if (!source || !source->isPlaying()) return;
  // A source that plays on awake must not be heard on a channel that is off, and on one that is
  // on it plays at the channel's volume.
  if (!ChannelOn()) source->Stop();
  else source->SetVolume(_idSound ? set.SOUND() : set.MUSIC());
}

engine::GameObject* SoundCom::PlayEffect(const std::string& name) {
  if (!SoundSet::Instance().HAVESOUND()) return nullptr;
  const engine::Template* sound = IOCom::Instace().LoadResource("Sound/" + name);
  if (!sound) {
    engine::Log::Warning("No sound template Sound/" + name);
    return nullptr;
  }
  engine::GameObject* go = engine::Instantiate(*sound);
  auto* com = go->GetComponent<SoundCom>();
  engine::AudioSource* source = com ? com->_sound.get() : nullptr;
  if (!source) {
    engine::Log::Warning("Sound/" + name + " has no audio source with a SoundCom");
    engine::Destroy(go);
    return nullptr;
  }
  com->Play();
  engine::Destroy(go, source->clipLength() / std::max(0.1f, source->pitch) + 0.1f);
  return go;
}

void SoundCom::Play() {
  engine::AudioSource* source = _sound.get();
  if (!source || !ChannelOn()) return;
  _start = true;
  SoundSet& set = SoundSet::Instance();
  source->SetVolume(_idSound ? set.SOUND() : set.MUSIC());
  source->Play();
}

void SoundCom::Update() {
  engine::AudioSource* source = _sound.get();
  if (!_start || !source || !source->isPlaying()) return;
  _playtime += engine::Time::deltaTime();
  // Looping sources stay registered. Others leave once the accumulated clock runs over a second
  // ahead of the playback position: 3.2 s against position 0.2 passes, as 3.2 > 1.2.
  if (!source->loop && _playtime > source->time() + 1) {
    SoundSet& set = SoundSet::Instance();
    if (_idSound) set.RemoveSound(_id);
    else set.RemoveMusic(_id);
  }
}
