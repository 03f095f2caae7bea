/*
 * Logs exceptions that escape a routine, and builds waits measured in world time.
 */
#include "engine/Routine.h"

#include <exception>

#include "engine/Log.h"
#include "engine/World.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
  // A failing routine ends; the frame goes on.
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("Routine failed: ") + e.what());
  } catch (...) {
    Log::Error("Routine failed");
  }
}

WaitUntil WaitForSeconds(float seconds) {
  double until = World::Current().time() + seconds;
  // The small slack keeps rounding in the summed time from delaying the wake-up by another check.
  return WaitUntil{[until] { return World::Current().time() >= until - 1e-9; }};
}

}  // namespace engine
