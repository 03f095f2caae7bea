#pragma once
// Puts the audio source of a scene object under a sound channel: it registers as an effect or as
// music before its first frame and plays at the channel's volume.
#include <string>

#include "engine/Audio.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"

class SoundCom : public engine::Component {
 public:
  /// Plays the source at its channel's volume; nothing while the channel is switched off.
  /// Called by the scene's own events (animation or control events).
  void Play();
  /// Plays the effect template "Sound/<name>" (below "DynamicLoad/") once: a root object of the
  /// current scene that is destroyed when its clip is over. Nothing while effects are off; a
  /// missing template is logged. Returns the object (owned by the scene; do not keep) or null.
  static engine::GameObject* PlayEffect(const std::string& name);

  void Awake() override;
  void Start() override;
  void Update() override;
  static void Reflect(engine::TypeBuilder<SoundCom>& t);

  engine::Ref<engine::AudioSource> _sound;  ///< the source, wired on the scene object
  bool _idSound = true;                     ///< true: an effect; false: music
  bool _start = false;                      ///< Play has run
  int _id = 0;                              ///< id given by the channel
  float _playtime = 0;                      ///< seconds of game clock played since Play

 private:
  bool ChannelOn() const;
};
