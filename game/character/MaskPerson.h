#pragma once
// Blindness of the local player: shows the HUD's blind mask for `_stopTime` seconds, then
// removes itself. It may sit on any character; it always concerns the local player.
#include <functional>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class MaskPerson : public engine::Component {
 public:
  /// Starts the blindness for `time` seconds; `callback` runs when it ends.
  void Init(float time, std::function<void()> callback);
  /// The blindness lasts `_stopTime` again from now.
  void ReFresh() { _time = 0; }

  /// Blinds the local player and shows the mask.
  void Start() override;
  void FixedUpdate() override;
  /// Ends a running blindness (without removing itself: it is already going).
  void OnDestroy() override;

  static void Reflect(engine::TypeBuilder<MaskPerson>&) {}

  float _stopTime = 0;  ///< seconds
  float _time = 0;      ///< seconds elapsed
  bool _start = false;
  std::function<void()> _callback;

 private:
  void End();
};
