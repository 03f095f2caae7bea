#pragma once
// The local player's stand-in for headless runs: in the lobby it presses play and, after a
// short random wait, ready (moving to the next role when its skin is taken), so a run reaches
// the match on its own. Added by the executable for --autoplay; the game knows nothing of it.
#include "engine/GameObject.h"
#include "engine/Registry.h"

namespace tb::app {

class Autoplay : public engine::Component {
 public:
  /// Players the room must hold before the stand-in readies (1 = at once).
  int players = 1;
  /// Joins the room but never readies.
  bool stay = false;

  void Update() override;

 private:
  double _waitUntil = -1;  ///< game clock at which the next step may run; -1 = not waiting
  bool _played = false;    ///< play pressed in the current lobby
  bool _wasInLobby = false;
};

}  // namespace tb::app
