#pragma once
// On the blindness overlay: its closing animation ends by calling BlindHide.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class BliendHide : public engine::Component {
 public:
  /// Deactivates the overlay through the HUD.
  void BlindHide();
  static void Reflect(engine::TypeBuilder<BliendHide>& t);
};
