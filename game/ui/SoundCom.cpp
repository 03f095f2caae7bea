/*
 * Ties one audio source to a SoundSet channel chosen by _idSound. Start registers it and keeps the
 * id, Play takes the channel's current volume, and Update uses the id to unregister it. Later
 * volume or switch changes reach the source through SoundSet, not through this component.
 */
#include "ui/SoundCom.h"

#include "engine/World.h"
#include "ui/SoundSet.h"

void SoundCom::Reflect(engine::TypeBuilder<SoundCom>& t) {
  t.Field("_sound", &SoundCom::_sound).Field("_idSound", &SoundCom::_idSound).Method("Play", &SoundCom::Play);
}
TB_REGISTER_COMPONENT(SoundCom)

bool SoundCom::ChannelOn() const {
  SoundSet& set = SoundSet::Instance();
  return _idSound ? set.HAVESOUND() : set.HAVEMUSIC();
}

void SoundCom::Start() {
  engine::AudioSource* source = _sound.get();
  SoundSet& set = SoundSet::Instance();
  _id = _idSound ? set.RegSound(source) : set.RegMusic(source);
  // A source that plays on awake must not be heard on a channel that is off.
  if (source && !ChannelOn() && source->isPlaying()) source->Stop();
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
