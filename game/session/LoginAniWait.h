#pragma once
// The log-in screen's minimum intro time: once started (an animation event of the intro), it
// counts physics steps and tells the session controller after 2 seconds.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class LoginAniWait : public engine::Component {
 public:
  /// Seconds of the intro wait.
  static constexpr float kWait = 2.0f;

  /// Starts the wait (bound in the log-in scene).
  void StartLoad() { _start = true; }

  void FixedUpdate() override;
  static void Reflect(engine::TypeBuilder<LoginAniWait>& t) { t.Method("StartLoad", &LoginAniWait::StartLoad); }

  /// Seconds counted so far.
  float _startTime = 0;
  bool _start = false;
};
