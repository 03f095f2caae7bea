#include "match/MyTimeManager.h"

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

void MyTimer::Start() {
  _start = true;
  _current = _node.get();
  _dotimeLeave = _current ? _current->Data.startTime : 0;
}

bool MyTimer::Step(float elapsed) {
  if (!_start) return true;
  if (!_current) return false;  // started without a segment: nothing to play
  _dotimeLeave -= elapsed;
  // Steps of 0.02 s do not add up exactly in binary; without the tolerance a 0.1 s wait would
  // slip to the sixth step.
  if (_dotimeLeave > kDueTolerance) return true;
  STUINFO& seg = _current->Data;
  _dotimeLeave = seg.perTime;  // overshoot is discarded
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
  _dotimeLeave = _current->Data.startTime;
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
  if (MyTimer* timer = Lookup(id)) timer->Start();
}

void MyTimeManager::CloseTimer(int id) {
  if (Lookup(id)) _del.push_back(id);
}

void MyTimeManager::Clear() {
  if (_ticking)
    for (auto& [id, timer] : _timerDic) _cleared.push_back(std::move(timer));
  _timerDic.clear();
  _start = false;
}

void MyTimeManager::Tick() {
  if (!_start) return;
  double now = engine::Time::time();
  float elapsed = static_cast<float>(now - _timeFrom);
  _timeFrom = now;

  for (auto& [id, timer] : _addtimerDic) _timerDic[id] = std::move(timer);
  _addtimerDic.clear();

  // Callbacks create timers into the pending table and close ids into _del, so the active
  // table is not changed while it is walked. A callback may call Clear, which empties it:
  // walk by id and look each one up again.
  std::vector<int> ids;
  ids.reserve(_timerDic.size());
  for (auto& [id, timer] : _timerDic) ids.push_back(id);
  _ticking = true;
  for (int id : ids) {
    auto it = _timerDic.find(id);
    if (it == _timerDic.end()) continue;
    if (!it->second->Step(elapsed)) _del.push_back(id);
  }
  _ticking = false;
  _cleared.clear();

  for (int id : _del) _timerDic.erase(id);
  _del.clear();
}
