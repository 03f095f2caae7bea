/*
 * Attaches one listener, which plays the "Click" effect, to the click event of each button and the
 * value-changed event of each toggle found when Start runs.
 */
#include "ui/ClickSound.h"

#include "engine/UI.h"
#include "ui/SoundCom.h"

void ClickSound::Reflect(engine::TypeBuilder<ClickSound>&) {}
TB_REGISTER_COMPONENT(ClickSound)

void ClickSound::Start() {
  auto click = [](const engine::MethodArg&) { SoundCom::PlayEffect("Click"); };
  for (engine::Button* button : gameObject()->GetComponentsInChildren<engine::Button>(true)) button->onClick.AddListener(click);
  for (engine::Toggle* toggle : gameObject()->GetComponentsInChildren<engine::Toggle>(true)) toggle->onValueChanged.AddListener(click);
}
