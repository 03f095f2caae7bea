#include "character/MaskPerson.h"

void MaskPerson::Init(float time, std::function<void()> callback) {
  _stopTime = time;
  _callback = std::move(callback);
  _start = true;
}
void MaskPerson::Start() {}
void MaskPerson::FixedUpdate() {}
void MaskPerson::OnDestroy() {}
void MaskPerson::End() {}

TB_REGISTER_COMPONENT(MaskPerson)
