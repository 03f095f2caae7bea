#pragma once
// --check-update: once the log-in has named the resource server, runs the version check and
// download of the game's updater against it, and tells the terminal how it goes ("update: ..."
// lines) when the run is headless. Added by the executable; the game knows nothing of it.
#include <ostream>

#include "engine/GameObject.h"

namespace tb::app {

class UpdateCheck : public engine::Component {
 public:
  /// Where the lines go when `terminal` is set (standard output unless a test says otherwise); not owned.
  std::ostream* out = nullptr;
  /// Whether the lines go to the terminal too (they always go to the log).
  bool terminal = true;

  void Update() override;

 private:
  bool _started = false;
};

}  // namespace tb::app
