#pragma once
// Numbered animation states: each state has optional start, per-frame and end callbacks.
#include <functional>
#include <map>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class StateCom : public engine::Component {
 public:
  /// The callbacks of one state; each may be empty.
  struct STUState {
    std::function<void()> StartFun;
    std::function<void()> UpdateFun;
    std::function<void()> EndFun;
  };

  /// Registers state `id`; false (and no change) when the id is taken.
  bool RegStateQ(int id, std::function<void()> start, std::function<void()> update, std::function<void()> end);
  /// Ends the current state and enters `id`. True when the new state has a start callback. A
  /// registered state without one logs "Error state ID :" and stays current; an id that was never
  /// registered logs the same line and leaves the current state as it was.
  bool SetState(int id);
  int GetState() const { return _iStateID; }
  int GetOldState() const { return _oldStateID; }
  /// Drops the per-frame callback of the current state.
  void StopCurrentUpdate() { _updateFun = nullptr; }
  void PauseState() { _pause = true; }
  void UnPauseState() { _pause = false; }
  /// Forgets every registered state.
  void Clear() { _stateDic.clear(); }

  /// Runs the current state's per-frame callback unless paused.
  void Update() override;

  static void Reflect(engine::TypeBuilder<StateCom>&) {}

  int _iStateID = -1;
  int _oldStateID = -1;
  std::function<void()> _updateFun;
  std::map<int, STUState> _stateDic;
  bool _pause = false;
};
