#include "analytics/TalkingDataC.h"

#include "platform/Analytics.h"

TalkingDataC* TalkingDataC::_instance = nullptr;

TalkingDataC::TalkingDataC() = default;
TalkingDataC::~TalkingDataC() = default;

void TalkingDataC::Reflect(engine::TypeBuilder<TalkingDataC>& t) {
  t.Method("SendMissionEvent", &TalkingDataC::SendMissionEvent);
}
TB_REGISTER_COMPONENT(TalkingDataC)

void TalkingDataC::Awake() { _instance = this; }
void TalkingDataC::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

void TalkingDataC::SendMissionEvent() {}
void TalkingDataC::SendSkinUseEvent(int, int) {}
void TalkingDataC::SendEndTimeEvent(float) {}
void TalkingDataC::SendEndInfoEvent1(int, int, float, int, int, int, int, int) {}
void TalkingDataC::SendEndInfoEvent2(int, int, int, int, int, int, int) {}
