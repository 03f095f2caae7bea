#pragma once
// The local player's stand-in for headless runs: in the lobby it presses play and, after a
// short random wait, ready (moving to the next role when its skin is taken); in the match it
// runs from start point to start point, avoiding holes. So a run plays whole matches on its own (the end screen
// leads back to the lobby by itself). Added by the executable for --autoplay; the game knows
// nothing of it.
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Registry.h"

class Logic;
class Person;

namespace tb::app {

class Autoplay : public engine::Component {
 public:
  /// Players the room must hold before the stand-in readies (1 = at once).
  int players = 1;
  /// Joins the room but never readies.
  bool stay = false;

  void Update() override;

  /// Seconds between two choices of where to go in a match.
  static constexpr double kDecisionSeconds = 0.3;
  /// Seconds between two uses of an item.
  static constexpr double kItemSeconds = 2;

 private:
  void PlayMatch(Logic& logic);
  // Where the local character wants to go now: hunting as the ghost, fleeing a near ghost, else
  // the nearest gold heap or item box, else wandering. x is world x, y world z.
  engine::Vector2 ChooseDirection(const Person& self, double now);

  double _waitUntil = -1;  ///< game clock at which the next step may run; -1 = not waiting
  bool _played = false;    ///< play pressed in the current lobby
  bool _wasInLobby = false;
  // In the match.
  engine::Ref<Logic> _match;  ///< the match the state below belongs to
  engine::Vector2 _direction{};
  engine::Vector2 _wander{};
  double _nextDecision = 0, _nextWander = 0, _nextItem = 0;
  bool _warnedNoControls = false;
};

}  // namespace tb::app
