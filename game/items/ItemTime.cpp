/*
 * Creates and starts timers on MyTimeManager, hiding its callback arguments from the items. Both
 * shapes return the id that Close accepts.
 */
#include "items/ItemTime.h"

#include <memory>

#include "engine/Log.h"
#include "match/MyTimeManager.h"

namespace ItemTime {
namespace {
MyTimeManager* Service() {
  MyTimeManager* tm = MyTimeManager::Instance();
  if (!tm) engine::Log::Error("no timer service: an item timer is dropped");
  return tm;
}
}  // namespace

int After(float seconds, std::function<void()> fn) {
  MyTimeManager* tm = Service();
  if (!tm) return 0;
  int id = tm->CreateTimer(seconds, 1, 0, [fn = std::move(fn)](int, const std::any&) { fn(); });
  tm->StartTimer(id);
  return id;
}

int EverySteps(int count, std::function<void(int)> fn) {
  MyTimeManager* tm = Service();
  if (!tm) return 0;
  // The counter is shared because copying a std::function copies its captures; all copies continue
  // one count. A count of 3 calls fn(1), fn(2) and fn(3).
  auto n = std::make_shared<int>(0);
  int id = tm->CreateTimer(0, count, 0, [n, fn = std::move(fn)](int, const std::any&) { fn(++*n); });
  tm->StartTimer(id);
  return id;
}

void Close(int id) {
  // Asks for the instance directly, so closing after the service is gone logs no error.
  if (MyTimeManager* tm = MyTimeManager::Instance(); tm && id) tm->CloseTimer(id);
}
}  // namespace ItemTime
