/*
 * Runs one numbered state at a time. RegStateQ fills the map, SetState ends the old state and
 * starts the new one, and Update repeats the stored per-frame callback until it is paused or
 * dropped.
 */
#include "character/StateCom.h"

#include "engine/Log.h"

bool StateCom::RegStateQ(int id, std::function<void()> start, std::function<void()> update, std::function<void()> end) {
  return _stateDic.emplace(id, STUState{std::move(start), std::move(update), std::move(end)}).second;
}

bool StateCom::SetState(int id) {
  auto next = _stateDic.find(id);
  if (next == _stateDic.end()) {
    // Received records carry other clients' state ids: an unknown one changes nothing here.
    engine::Log::Error("Error state ID :" + std::to_string(id) + " is NULL " + gameObject()->name);
    return false;
  }
  // A negative id means no state was entered yet. Re-entering the current id runs its end, then
  // its start.
  if (_iStateID >= 0)
    if (auto current = _stateDic.find(_iStateID); current != _stateDic.end() && current->second.EndFun)
      current->second.EndFun();
  _pause = false;
  _oldStateID = _iStateID;
  _iStateID = id;
  // Stored before StartFun runs, so a start callback may call StopCurrentUpdate itself and have it
  // last.
  _updateFun = next->second.UpdateFun;
  if (next->second.StartFun) {
    next->second.StartFun();
    return true;
  }
  engine::Log::Error("Error state ID :" + std::to_string(id) + " is NULL " + gameObject()->name);
  return false;
}

void StateCom::Update() {
  if (_updateFun && !_pause) _updateFun();
}

TB_REGISTER_COMPONENT(StateCom)
