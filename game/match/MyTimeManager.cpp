#include "match/MyTimeManager.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Registry.h"
#include "engine/World.h"

TB_REGISTER_COMPONENT(MyTimeManager)

namespace {
engine::Ref<MyTimeManager> gInstance;
}

void MyTimer::AddEvent(STUINFO info) {
  auto node = std::make_unique<KNode<STUINFO>>(std::move(info));
  KNode<STUINFO>* raw = node.get();
  if (!_node) {
    _node = std::move(node);
  } else {
    // Segments are added before the timer starts, so _current is the end of the chain.
    KNode<STUINFO>* tail = _current ? _current : _node.get();
    while (tail->Next) tail = tail->Next.get();
    tail->Next = std::move(node);
  }
  _current = raw;
}

void MyTimer::Start(double now) {
  _start = true;
  _current = _node.get();
  _due = _current ? now + _current->Data.startTime : now;
  ++_schedule;
}

bool MyTimer::Fire(double now) {
  ++_schedule;
  if (!_current) return false;  // started without a segment: nothing to play
  STUINFO& seg = _current->Data;
  _due = now + seg.perTime;  // overshoot is discarded
  bool keep = true;
  if (seg.fun) {
    try {
      seg.fun(_id, seg.param);
    } catch (...) {
      keep = false;
    }
  }
  // The callback may not touch this timer's chain (no caller adds segments to a running timer).
  if (--seg.time > 0) return keep;
  _current = _current->Next.get();
  if (!_current) return false;
  _due = now + _current->Data.startTime;
  return keep;
}

MyTimeManager* MyTimeManager::Instance() { return gInstance.get(); }

void MyTimeManager::Awake() {
  gInstance = this;
  _start = true;
  _timeFrom = engine::Time::time();
}

void MyTimeManager::OnDestroy() {
  if (gInstance.get() == this) gInstance.reset();
}

int MyTimeManager::CreateTimer() {
  int id = ++_index;
  _addtimerDic[id] = std::make_unique<MyTimer>(id);
  return id;
}

int MyTimeManager::CreateTimer(float startTime, int time, float perTime, std::any param, TimerFun fun) {
  int id = CreateTimer();
  AddTimerEvent(id, startTime, time, perTime, std::move(param), std::move(fun));
  return id;
}

int MyTimeManager::CreateTimer(float startTime, int time, float perTime, TimerFun fun) {
  return CreateTimer(startTime, time, perTime, std::any(0), std::move(fun));
}

MyTimer* MyTimeManager::Lookup(int id) {
  if (auto it = _timerDic.find(id); it != _timerDic.end()) return it->second.get();
  if (auto it = _addtimerDic.find(id); it != _addtimerDic.end()) return it->second.get();
  return nullptr;
}

void MyTimeManager::AddTimerEvent(int id, float startTime, int time, float perTime, std::any param, TimerFun fun) {
  MyTimer* timer = Lookup(id);
  if (!timer) {
    engine::Log::Error("not contain this timer id!");
    return;
  }
  timer->AddEvent(MyTimer::STUINFO(startTime, time, perTime, std::move(param), std::move(fun)));
}

void MyTimeManager::AddTimerEvent(int id, float startTime, int time, float perTime, TimerFun fun) {
  AddTimerEvent(id, startTime, time, perTime, std::any(0), std::move(fun));
}

void MyTimeManager::StartTimer(int id) {
  if (MyTimer* timer = Lookup(id)) {
    timer->Start(_timeFrom);
    Schedule(*timer);
  }
}

void MyTimeManager::Schedule(const MyTimer& timer) { _queue.push({timer.due(), timer.ID(), timer.schedule()}); }

void MyTimeManager::CloseTimer(int id) {
  if (Lookup(id)) _del.push_back(id);
}

void MyTimeManager::Clear() {
  if (_ticking)
    for (auto& [id, timer] : _timerDic) _cleared.push_back(std::move(timer));
  _timerDic.clear();
  _queue = {};
  _start = false;
}

void MyTimeManager::Tick() {
  if (!_start) return;
  double now = engine::Time::time();
  _timeFrom = now;

  for (auto& [id, timer] : _addtimerDic) _timerDic[id] = std::move(timer);
  _addtimerDic.clear();

  // Every timer due now fires once, in id order. Callbacks create timers into the pending table
  // and close ids into _del, so the active table is not changed while it is walked. A callback
  // may call Clear, which empties it: look each id up again.
  std::vector<int> ids;
  while (!_queue.empty() && _queue.top().at - now <= MyTimer::kDueTolerance) {
    Due d = _queue.top();
    _queue.pop();
    auto it = _timerDic.find(d.id);
    if (it != _timerDic.end() && it->second->schedule() == d.schedule && it->second->IsDue(now)) ids.push_back(d.id);
  }
  std::sort(ids.begin(), ids.end());
  _ticking = true;
  for (int id : ids) {
    auto it = _timerDic.find(id);
    if (it == _timerDic.end() || !it->second->IsDue(now)) continue;  // gone, or restarted by a callback
    MyTimer* timer = it->second.get();  // outlives a Clear from its own callback (_cleared)
    if (timer->Fire(now)) Schedule(*timer);
    else _del.push_back(id);
  }
  _ticking = false;
  _cleared.clear();

  for (int id : _del) _timerDic.erase(id);
  _del.clear();
}
