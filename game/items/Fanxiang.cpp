/*
 * Marks the characters through MarkAll, then sends a ReversePerson buff record carrying the
 * duration and the local player's uid, parsed to a number.
 */
#include "items/Fanxiang.h"

#include "session/Records.h"
#include "session/UserInfo.h"

TB_REGISTER_COMPONENT(Fanxiang)

void Fanxiang::Reflect(engine::TypeBuilder<Fanxiang>& t) { ReflectStatus(t); }

void Fanxiang::Start() {
  if (!Valid()) return;
  MarkAll();
  SendBuff(static_cast<int>(STUBUFFENUM::ReversePerson), _stopTime,
           static_cast<float>(RecordText::ParseInt(UserInfo::Instance().UID)));
}
