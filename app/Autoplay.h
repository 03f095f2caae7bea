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

namespace tb::app {

class Autoplay : public engine::Component {
 public:
  /// Players the room must hold before the stand-in readies (1 = at once).
  int players = 1;
  /// Joins the room but never readies.
  bool stay = false;

  void Update() override;

  /// Units ahead of the character that must be safe ground for it to keep running.
  static constexpr float kLookAhead = 1.2f;

 private:
  void PlayMatch(Logic& logic);

  double _waitUntil = -1;  ///< game clock at which the next step may run; -1 = not waiting
  bool _played = false;    ///< play pressed in the current lobby
  bool _wasInLobby = false;
  // In the match.
  engine::Ref<Logic> _match;  ///< the match the state below belongs to
  engine::Vector3 _target{};  ///< where the character runs to
  double _nextTarget = 0;
};

}  // namespace tb::app
