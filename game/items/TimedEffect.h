#pragma once
// The common shape of the effect components that items put on a character: a start flag, an
// elapsed time advanced once per physics step, an end time and an end callback. When the time is
// up the effect is undone, the callback called and the component removes itself; destroyed
// early (a revival, the invincibility item), it is undone and the callback called the same way.
#include <functional>

#include "engine/GameObject.h"

class TimedEffect : public engine::Component {
 public:
  /// Restarts the elapsed time: the effect lasts its full time again from now.
  virtual void ReFresh() { _time = 0; }
  /// Ends the effect now (undone, callback called) and removes the component.
  void Remove();
  /// Chains `more` after the end callback.
  void AlsoOnEnd(std::function<void()> more);

  void FixedUpdate() override;
  void OnDestroy() override;

  bool _start = false;
  float _time = 0;     ///< seconds elapsed
  float _endtime = 0;  ///< seconds the effect lasts
  std::function<void()> _endcallback;

 protected:
  /// Starts the clock; the subclass has applied its change.
  void Begin(float endtime, std::function<void()> callback);
  /// Takes the change back (called once, when the effect ends).
  virtual void Undo() {}
  /// One physics step while running, before the time is advanced; false ends the effect.
  virtual bool Step(float) { return true; }
  /// Undoes, clears the flag and calls the callback, once.
  void End();
};
