#include "Autoplay.h"

#include "arena/GroundManager.h"
#include "character/Person.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "match/Logic.h"
#include "room/MainUI.h"
#include "room/Room.h"

namespace tb::app {

TB_REGISTER_COMPONENT(Autoplay)

void Autoplay::Update() {
  if (Logic* logic = Logic::Instance()) {
    PlayMatch(*logic);
    return;
  }
  MainUI* lobby = MainUI::Instance();
  if (!lobby) {
    _wasInLobby = false;
    return;
  }
  const double now = engine::Time::time();
  if (!_wasInLobby) {
    // A fresh lobby (first start or back from a match): look at it for a moment first.
    _wasInLobby = true;
    _played = false;
    _waitUntil = now + engine::Random::Range(0.5f, 1.0f);
  }
  if (now < _waitUntil) return;
  Room* room = Room::Instance();
  if (!_played) {
    // The room of the last match is still closing.
    if (room) return;
    engine::Log::Info("autoplay: play");
    lobby->RegRoomPlayer();
    _played = true;
    _waitUntil = -1;
    return;
  }
  if (stay || !room || lobby->_ready || lobby->_currentWin != "Ready") return;
  if (static_cast<int>(room->_personDic.size()) < players) return;
  if (_waitUntil < 0) {
    _waitUntil = now + engine::Random::Range(0.5f, 2.0f);
    return;
  }
  if (lobby->_readyBtn && !lobby->_readyBtn->IsInteractable()) {
    engine::Log::Info("autoplay: skin taken, next role");
    lobby->Change2Next();
  } else if (lobby->_readyBtn) {
    engine::Log::Info("autoplay: ready");
    lobby->_readyBtn->Press();
  } else {
    lobby->Ready();
  }
  _waitUntil = now + 0.5;
}

void Autoplay::PlayMatch(Logic& logic) {
  const double now = engine::Time::time();
  if (_match.get() != &logic) {
    _match = &logic;
    _nextTarget = 0;
  }
  if (logic.IsGameEnd()) return;
  Room* room = Room::Instance();
  Person* self = room ? room->Self() : nullptr;
  GroundManager* arena = logic.GetGM();
  if (!room || !room->_gameStart || !self || !arena) return;
  engine::Vector3 to = _target - self->transform()->position();
  to.y = 0;
  if (now >= _nextTarget || to.magnitude() < 0.5f) {
    _target = arena->GetPos(engine::Random::Range(0, 6));
    _nextTarget = now + engine::Random::Range(2.0f, 4.0f);
    return;
  }
  to = to.normalized();
  // A player looks where it runs: a hole or an obstacle ahead means another goal.
  engine::Vector3 ground;
  if (!GroundManager::CheckPoint(self->transform()->position() + to * kLookAhead, ground)) {
    _nextTarget = 0;
    self->SetSelfCancelControl();
    return;
  }
  self->SetSelfControl(to.x, to.z);
}

}  // namespace tb::app
