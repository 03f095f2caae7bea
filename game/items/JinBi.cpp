/*
 * Turns a character's touch into gold, once. A coin already being destroyed is skipped, so a late
 * touch cannot pay twice. The ranking gold moves only in the callback handed to PickUpGold.
 */
#include "items/JinBi.h"

#include "character/Person.h"
#include "engine/Physics.h"
#include "engine/Settings.h"
#include "items/ItemRelay.h"
#include "match/SkillSystem.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(JinBi)

void JinBi::Reflect(engine::TypeBuilder<JinBi>& t) { t.Field("_moneyNum", &JinBi::_moneyNum); }

void JinBi::OnTriggerEnter(engine::Collider& other) {
  if (Holder()->gameObject()->isDestroying()) return;
  Person* p = ItemRelay::ControlledPerson(other);
  if (!p) return;
  // A ghost's touch sets the flag but leaves the coin, and from then on only bodies on layer AI
  // pass.
  if (_touched && other.gameObject()->layer != engine::LayerMask::NameToLayer("AI")) return;
  _touched = true;
  Room* room = Room::Instance();
  if (room && room->_roomType == ERoomType::ghost && p->_isGhost) return;
  // Copied to locals because the callback may run after this coin is gone.
  std::string uid = p->_uid;
  int money = _moneyNum;
  if (ConnectionCenter* cc = ConnectionCenter::Instance())
    cc->PickUpGold(uid, std::to_string(RecordText::ParseInt(_uuid)), money, [uid, money] { ItemRelay::AddGold(uid, money); });
  if (Valid()) {
    ItemRelay::Send(uid, STUITEM(_uuid, 1, "", 0, ItemRelay::Clock()).GetString());
    if (SkillSystem* ss = SkillSystem::Instance()) ss->RemoveItem(_uuid);
  }
  DestroyHolder();
}
