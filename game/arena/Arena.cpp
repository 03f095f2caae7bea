/*
 * Thin wrappers that look up the timer service and the session controller afresh on every call, so
 * a missing one costs a log line or nothing at all. Tiles and grass patches delay their changes
 * through After and keep the returned id when they may need Cancel.
 */
#include "arena/Arena.h"

#include <cstdio>

#include "engine/Log.h"
#include "engine/Physics.h"
#include "match/MyTimeManager.h"
#include "session/ConnectionCenter.h"

namespace arena {

int After(float seconds, std::function<void()> fn) {
  MyTimeManager* timers = MyTimeManager::Instance();
  if (!timers) {
    engine::Log::Error("arena: no timer service; a delayed tile change is lost");
    return 0;
  }
  int id = timers->CreateTimer(seconds, 1, 0, [fn = std::move(fn)](int, const std::any&) { fn(); });
  timers->StartTimer(id);
  return id;
}

void Cancel(int id) {
  // The id test lets a caller cancel without checking first, as Ground does with a _dropTimer of
  // 0.
  if (MyTimeManager* timers = MyTimeManager::Instance(); timers && id > 0) timers->CloseTimer(id);
}

engine::GameObject* Toucher(engine::Collider& other) {
  if (engine::Rigidbody* body = other.attachedRigidbody()) return body->gameObject();
  return other.gameObject();
}

void Fatal(const std::string& info) {
  if (ConnectionCenter* cc = ConnectionCenter::Instance()) cc->Logout(info);
  else engine::Log::Error(info);
}

std::string Format(engine::Vector3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return buf;
}

}  // namespace arena
