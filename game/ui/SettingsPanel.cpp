/*
 * Shows and hides the panel's own object, first copying the current channel settings into the
 * controls of a SoundManager found among its children, if there is one.
 */
#include "ui/SettingsPanel.h"

#include "engine/Log.h"
#include "ui/SoundManager.h"

void SettingsPanel::Reflect(engine::TypeBuilder<SettingsPanel>& t) {
  t.Method("Show", &SettingsPanel::Show).Method("Hide", &SettingsPanel::Hide);
}
TB_REGISTER_COMPONENT(SettingsPanel)

void SettingsPanel::Show() {
  engine::Log::Info("Match settings shown");
  if (auto* sound = gameObject()->GetComponentInChildren<SoundManager>(true)) sound->ShowSoundSet();
  gameObject()->SetActive(true);
}

void SettingsPanel::Hide() { gameObject()->SetActive(false); }
