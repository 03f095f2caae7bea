/*
 * Decides what a character gets on touching an item box or a gold heap. Init fixes the kind, and
 * Touch filters out finished games and characters not driven here before it branches on that kind.
 * A box draws a random row from a loot list chosen by ranking and role, while a heap carries its
 * value and id in its object name. Logic applies the gain, and gold is also announced through
 * ItemRelay.
 */
#include "items/BoxTouch.h"

#include "character/Person.h"
#include "config/CollectConfig.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "items/ItemRelay.h"
#include "match/Logic.h"
#include "match/ToolManager.h"
#include "room/Room.h"
#include "session/Records.h"
#include "ui/RankingList.h"

TB_REGISTER_COMPONENT(BoxTouch)

namespace {
constexpr int kBox = 0;
constexpr int kGold = 1;

// The loot list for a character: index 0 for the ghost or the fish carrier, else place + 1.
const std::vector<int>* LootList(Person* p, const Room& room) {
  const CollectConfig& cc = CollectConfig::Instance();
  // Adding one keeps index 0 free for the special role: ranking index 0 uses list 1, index 1 uses
  // list 2.
  int place = RankingList::GetPersonIndex(p->_uid) + 1;
  if (room._roomType == ERoomType::whale) {
    int index = p->_haveFish ? 0 : place;
    // The list is checked before it is fetched; a null result makes Touch log an error and leave
    // the box in place.
    return cc.HaveList2(index) ? &cc.GetCollectList2(index) : nullptr;
  }
  int index = p->_isGhost ? 0 : place;
  return cc.HaveList1(index) ? &cc.GetCollectList1(index) : nullptr;
}
}  // namespace

void BoxTouch::Reflect(engine::TypeBuilder<BoxTouch>& t) {
  t.Field("_type", &BoxTouch::_type).Field("_itemId", &BoxTouch::_itemId).Field("_posId", &BoxTouch::_posId);
}

void BoxTouch::Init(int type, int itemId, const std::string& uid, int posId) {
  _type = type;
  _itemId = itemId;
  _uid = uid;
  _posId = posId;
}

void BoxTouch::Touch(engine::Collider& other) {
  Logic* logic = Logic::Instance();
  Room* room = Room::Instance();
  if (!logic || !room || logic->IsGameEnd()) return;
  Person* p = ItemRelay::ControlledPerson(other);
  if (!p) return;
  if (_type == kBox) {
    // A character with no room for another item leaves the box untouched for others.
    if (p->HaveToolFull()) return;
    const std::vector<int>* list = LootList(p, *room);
    if (!list || list->empty()) {
      engine::Log::Error("no loot list for " + p->_uid);
      return;
    }
    // The lists hold item table rows; a character receives a row as its number less one.
    int row = (*list)[engine::Random::Range(0, static_cast<int>(list->size()))];
    logic->PickupItem(0, row - 1, p->_uid, _posId);
    logic->RemoveTool(_posId);
    return;
  }
  if (_type != kGold) return;
  const bool ghostRoom = room->_roomType == ERoomType::ghost;
  // Only ghost rooms restrict gold: ghosts and characters whose `_canPickupGold` is off get none
  // there. In other room types neither flag is looked at.
  if (ghostRoom && (p->_isGhost || !p->_canPickupGold)) return;
  // A name without "|" carries no value or id, so the touch ends here before NamePart would log
  // its error and return 0.
  if (gameObject()->name.find('|') == std::string::npos) {
    if (ghostRoom) engine::Log::Error(gameObject()->name);
    return;
  }
  // Both numbers are read before RemoveGold is called, so nothing below relies on the heap
  // object's name.
  int heapId = GetMouneyId();
  int value = GetMouneyNum();
  ToolManager* tm = ToolManager::Instance();
  int n = tm ? tm->RemoveGold(heapId) : 0;
  logic->EatMoney(p, value);
  for (int i = 0; i < n; ++i) {
    ItemRelay::TakeGold(p, heapId, value);
    ItemRelay::Send(p->_uid, STUITEM(std::to_string(heapId), 1, p->_uid, value, ItemRelay::Clock()).GetString());
  }
}

// One side of the heap's name "<value>|<heap id>"; 0 and the error "!" without "|".
int BoxTouch::NamePart(bool id) const {
  const std::string& name = gameObject()->name;
  size_t bar = name.find('|');
  if (bar == std::string::npos) {
    engine::Log::Error("!");
    return 0;
  }
  std::string_view n(name);
  // The name is split at its first "|": "25|7" gives the value 25 and the heap id 7.
  return RecordText::ParseInt(id ? n.substr(bar + 1) : n.substr(0, bar));
}
