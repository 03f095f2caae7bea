/*
 * Init arms a countdown, Start applies the blindness, and End lifts it when the time is up or the
 * component is destroyed early.
 */
#include "character/MaskPerson.h"

#include "character/Person.h"
#include "engine/World.h"
#include "match/hud/FightUI.h"
#include "room/Room.h"

namespace {
Person* LocalPerson() {
  Room* room = Room::Instance();
  return room ? dynamic_cast<Person*>(room->Self()) : nullptr;
}
}  // namespace

void MaskPerson::Init(float time, std::function<void()> callback) {
  _stopTime = time;
  _callback = std::move(callback);
  _start = true;
}

void MaskPerson::Start() {
  if (Person* local = LocalPerson()) local->_isBlind = true;
  if (FightUI* hud = FightUI::Instance()) hud->ShowBlind(true);
}

void MaskPerson::FixedUpdate() {
  if (!_start) return;
  _time += engine::Time::fixedDeltaTime();
  if (_time < _stopTime) return;
  End();
  engine::Destroy(this);
}

void MaskPerson::OnDestroy() {
  if (_start) End();
}

void MaskPerson::End() {
  // Cleared first, so the OnDestroy that follows FixedUpdate's Destroy does not end the blindness
  // and run the callback a second time.
  _start = false;
  if (Person* local = LocalPerson()) local->_isBlind = false;
  if (FightUI* hud = FightUI::Instance()) hud->ShowBlind(false);
  if (auto callback = std::move(_callback)) callback();
}

TB_REGISTER_COMPONENT(MaskPerson)
