/*
 * Plays for the local player by calling the lobby and match objects and by posting stick input as
 * keyboard-axis events. Update hands over to PlayMatch while a Logic exists and otherwise works
 * through the lobby in timed steps: look, press play, wait for enough players, ready. _waitUntil
 * and _played carry that progress from call to call. In a match the direction is chosen at
 * intervals but posted on each running frame, so the stick stays held.
 */
#include "Autoplay.h"

#include "character/AI.h"
#include "character/ControlManager.h"
#include "character/Person.h"
#include "items/BoxTouch.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "match/Logic.h"
#include "match/ToolManager.h"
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
    // The value -1 lets later calls through and means the ready delay is not drawn yet; it is
    // drawn once the room holds enough players.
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
  // Without this pause each Update would act again until _ready or the button shows the result.
  _waitUntil = now + 0.5;
}

void Autoplay::PlayMatch(Logic& logic) {
  const double now = engine::Time::time();
  if (_match.get() != &logic) {
    _match = &logic;
    // Timers at 0 are already due, so a new match gets a direction on its first playable frame.
    _nextDecision = _nextWander = _nextItem = 0;
    _warnedNoControls = false;
  }
  if (logic.IsGameEnd()) {
    // An empty vector centres the stick, since no direction is posted after the end.
    engine::EventSystem::current().PostKeyboardAxis({});
    return;
  }
  Room* room = Room::Instance();
  Person* self = room ? room->Self() : nullptr;
  if (!room || !room->_gameStart || !self) return;
  if (!ControlManager::Instance()) {
    if (!_warnedNoControls) engine::Log::Warning("autoplay: the fight scene has no touch controls");
    _warnedNoControls = true;
    return;
  }
  if (now >= _nextDecision) {
    _direction = ChooseDirection(*self, now);
    _nextDecision = now + kDecisionSeconds;
    // Items are checked only when a decision falls due: one used at 10.0 frees the next at 12.0,
    // which the decision around 12.1 picks up.
    if (now >= _nextItem && self->HaveTool() > 0) {
      // The item buttons of the HUD.
      if (self->HaveTool() == 1) logic.UseSkill1();
      else logic.UseSkill2();
      _nextItem = now + kItemSeconds;
    }
  }
  // The keys' stick: the on-screen joystick takes it like a held knob and hands it on.
  engine::EventSystem::current().PostKeyboardAxis(AI::Steer(self->transform()->position(), _direction).normalized());
}

// Needs a live Room, which PlayMatch has checked. The result is an offset of any length; the
// caller normalizes it after steering.
engine::Vector2 Autoplay::ChooseDirection(const Person& self, double now) {
  const engine::Vector3 at = self.transform()->position();
  auto toward = [&](engine::Vector3 target) { return engine::Vector2{target.x - at.x, target.z - at.z}; };
  Room* room = Room::Instance();
  if (self.ISGHOST()) {
    if (Person* prey = room->GetPerson(AI::NearestParticipant(self))) return toward(prey->transform()->position());
  } else if (Person* ghost = room->GetPerson(room->_ghostId); ghost && ghost != &self) {
    // The offset's length is also the ghost's distance: a ghost at (3, 0) gives (-3, 0), length 3.
    const engine::Vector2 away = toward(ghost->transform()->position()) * -1;
    if (away.magnitude() <= AI::kFleeDistance) return away;
  }
  if (ToolManager* tools = ToolManager::Instance()) {
    float best = 1e9f;
    engine::Vector2 found{};
    auto consider = [&](engine::GameObject* pickup) {
      if (!pickup || !pickup->activeInHierarchy()) return;
      const engine::Vector2 d = toward(pickup->transform()->position());
      if (d.magnitude() < best) best = d.magnitude(), found = d;
    };
    for (auto& [key, coins] : tools->_goldDic)
      for (auto& coin : coins) consider(coin.get());
    for (auto& [key, box] : tools->_boxDic) consider(box ? box->gameObject() : nullptr);
    if (best < 1e9f) return found;
  }
  if (now >= _nextWander) {
    _wander = {engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f)};
    _nextWander = now + engine::Random::Range(1.5f, 3.0f);
  }
  return _wander;
}

}  // namespace tb::app
