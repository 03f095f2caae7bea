#pragma once
// The one timer service of rooms and matches. Lives on the room's scene object and ticks once
// per physics step on the game clock; ids count up from 1 and are never reused. Started timers
// wait in a queue ordered by due time, so a tick costs in proportion to the timers due in it.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <vector>

#include "engine/GameObject.h"
#include "match/KNode.h"

/// A timer callback: the timer's id and the segment's argument.
using TimerFun = std::function<void(int id, const std::any& param)>;

/// One timer: a chain of segments played in order once started.
class MyTimer {
 public:
  struct STUINFO {
    float startTime = 0;  ///< seconds from the segment's begin to its first firing
    int time = 0;         ///< firings left; counted down as it fires
    float perTime = 0;    ///< seconds between firings
    std::any param;
    TimerFun fun;  ///< may be empty: the segment only keeps time
    STUINFO() = default;
    STUINFO(float startTime_, int time_, float perTime_, std::any param_, TimerFun fun_)
        : startTime(startTime_), time(time_), perTime(perTime_), param(std::move(param_)), fun(std::move(fun_)) {}
  };

  explicit MyTimer(int id) : _id(id) {}
  int ID() const { return _id; }
  bool started() const { return _start; }

  void AddEvent(STUINFO info);
  /// Plays the chain from its first segment, counting from `now` (game clock, seconds).
  void Start(double now);
  /// Game clock time of the next firing; a started timer without segments is due at once.
  double due() const { return _due; }
  /// Counts Start and Fire calls, so a queued due time can tell it is out of date.
  unsigned schedule() const { return _schedule; }
  /// Whether the timer fires in a tick at `now`; steps do not add up exactly in binary, and without
  /// the tolerance a 0.1 s wait would slip to the sixth step of 0.02 s.
  bool IsDue(double now) const { return _start && _due - now <= kDueTolerance; }
  /// Fires the current segment at `now` (the timer is due); false when the timer is finished or
  /// its callback failed.
  bool Fire(double now);

  static constexpr double kDueTolerance = 1e-5;  ///< seconds

 private:
  std::unique_ptr<KNode<STUINFO>> _node;
  KNode<STUINFO>* _current = nullptr;
  bool _start = false;
  int _id;
  double _due = 0;
  unsigned _schedule = 0;
};

class MyTimeManager : public engine::Component {
 public:
  /// The live service, or null.
  static MyTimeManager* Instance();

  int CreateTimer();
  int CreateTimer(float startTime, int time, float perTime, std::any param, TimerFun fun);
  int CreateTimer(float startTime, int time, float perTime, TimerFun fun);
  void AddTimerEvent(int id, float startTime, int time, float perTime, std::any param, TimerFun fun);
  void AddTimerEvent(int id, float startTime, int time, float perTime, TimerFun fun);
  void StartTimer(int id);
  /// Drops the timer at the end of the next tick's processing.
  void CloseTimer(int id);
  /// Empties the active table and stops ticking for good.
  void Clear();

  /// One tick on the current game clock (called from FixedUpdate).
  void Tick();

  size_t activeCount() const { return _timerDic.size(); }
  size_t pendingCount() const { return _addtimerDic.size(); }

  void Awake() override;
  void FixedUpdate() override { Tick(); }
  void OnDestroy() override;

 private:
  MyTimer* Lookup(int id);
  /// Queues the timer's current due time.
  void Schedule(const MyTimer& timer);

  struct Due {
    double at;
    int id;
    unsigned schedule;  ///< the timer's schedule() when queued; stale once it moved on
    bool operator>(const Due& o) const { return at > o.at || (at == o.at && id > o.id); }
  };
  std::priority_queue<Due, std::vector<Due>, std::greater<Due>> _queue;
  std::vector<int> _del;
  int _index = 0;
  std::map<int, std::unique_ptr<MyTimer>> _timerDic;
  std::map<int, std::unique_ptr<MyTimer>> _addtimerDic;
  bool _start = false;
  double _timeFrom = 0;
  bool _ticking = false;
  // Timers cleared by a callback stay alive until the tick that runs the callback is over.
  std::vector<std::unique_ptr<MyTimer>> _cleared;
};
