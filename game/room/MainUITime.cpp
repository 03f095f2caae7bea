/*
 * Splits a number from 0 to 99 into tens and units and uses each digit as an index into a list of
 * sprite names.
 */
#include "room/MainUITime.h"

#include "engine/Log.h"

TB_REGISTER_COMPONENT(MainUITime)

void MainUITime::Reflect(engine::TypeBuilder<MainUITime>& t) {
  t.Field("_numList", &MainUITime::_numList).Field("_tens", &MainUITime::_tens).Field("_units", &MainUITime::_units);
  t.Method("ShowTime", &MainUITime::ShowTime);
}

void MainUITime::ShowTime(int num) {
  // Both digits index the list directly, so ten names must be there before either image changes:
  // 47 takes entries 4 and 7.
  if (num < 0 || num > 99 || _numList.size() < 10) {
    engine::Log::Warning("MainUITime: cannot show " + std::to_string(num));
    return;
  }
  if (_tens) _tens->SetSpriteName(_numList[static_cast<size_t>(num / 10)]);
  if (_units) _units->SetSpriteName(_numList[static_cast<size_t>(num % 10)]);
}
