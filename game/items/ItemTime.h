#pragma once
// Started timers of the match's one timer service, in the two shapes items use. Callbacks run
// on the main thread in the physics step; they must test their handles before acting.
#include <functional>

namespace ItemTime {
/// Calls `fn` once after `seconds` of game clock; returns the timer id, or 0 (with a log line)
/// when no timer service runs, and then `fn` is never called.
int After(float seconds, std::function<void()> fn);
/// Calls `fn(n)` on `count` consecutive physics steps, n from 1; the id, or 0 as above.
int EverySteps(int count, std::function<void(int n)> fn);
/// Closes a timer started here (0 is ignored).
void Close(int id);
}  // namespace ItemTime
