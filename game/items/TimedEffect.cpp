/*
 * Runs the clock between Begin and End; time running out, Step returning false, Remove and
 * OnDestroy all lead to End.
 */
#include "items/TimedEffect.h"

#include "engine/World.h"

void TimedEffect::Begin(float endtime, std::function<void()> callback) {
  _endtime = endtime;
  _endcallback = std::move(callback);
  _start = true;
}

void TimedEffect::FixedUpdate() {
  if (!_start) return;
  float dt = engine::Time::deltaTime();
  bool going = Step(dt);
  _time += dt;
  if (going && _time < _endtime) return;
  End();
  engine::Destroy(this);
}

void TimedEffect::OnDestroy() {
  if (_start) End();
}

void TimedEffect::End() {
  if (!_start) return;
  // Cleared first, so that the OnDestroy following engine::Destroy, or a callback that ends this
  // effect again, does not undo it twice.
  _start = false;
  Undo();
  // The callback may destroy objects (an item's holder), never this component's state.
  if (auto callback = std::move(_endcallback)) callback();
}

void TimedEffect::Remove() {
  End();
  engine::Destroy(this);
}

void TimedEffect::AlsoOnEnd(std::function<void()> more) {
  _endcallback = [first = std::move(_endcallback), more = std::move(more)] {
    if (first) first();
    if (more) more();
  };
}
