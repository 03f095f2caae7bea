/*
 * Sends the MaskPerson buff from the one client that controls the owner; on the others the holder
 * is destroyed before anything is relayed.
 */
#include "items/Zhimang.h"

#include "items/ItemRelay.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(Zhimang)

void Zhimang::Reflect(engine::TypeBuilder<Zhimang>& t) { ReflectStatus(t); }

void Zhimang::Start() {
  if (!Valid()) return;
  if (!ItemRelay::Controls(Owner())) {
    DestroyHolder();
    return;
  }
  Attach(Owner(), _castEffect);
  SendBuff(static_cast<int>(STUBUFFENUM::MaskPerson), _stopTime, 0);
}
