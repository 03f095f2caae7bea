#pragma once
// The settings panel over the fight HUD: the lobby's sound rows, opened by the HUD's "Set"
// button (and Esc in the window) and closed by its own. The match goes on behind it.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class SettingsPanel : public engine::Component {
 public:
  /// Shows the panel with its controls set to the current sound settings.
  void Show();
  void Hide();
  static void Reflect(engine::TypeBuilder<SettingsPanel>& t);
};
