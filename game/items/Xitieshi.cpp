/*
 * Pulls in the coin heaps within _r of the owner once, at Start, and then ends the holder. For
 * each heap it removes the gold here, flies a coin to the owner, reports the take and relays it.
 * The money is credited when the coin arrives, not when it leaves.
 */
#include "items/Xitieshi.h"

#include "character/Person.h"
#include "engine/Physics.h"
#include "engine/Settings.h"
#include "engine/Template.h"
#include "items/BoxTouch.h"
#include "items/FlytoPerson.h"
#include "items/ItemRelay.h"
#include "match/Logic.h"
#include "match/SkillSystem.h"
#include "match/ToolManager.h"
#include "room/Room.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(Xitieshi)

float Xitieshi::COINFLYSPEED = 1;

void Xitieshi::Reflect(engine::TypeBuilder<Xitieshi>& t) { t.Field("_r", &Xitieshi::_r).Field("_flyspeed", &Xitieshi::_flyspeed); }

const engine::TemplateRef& Xitieshi::CoinFor(const ToolManager& tm, int value) {
  // Any value other than the gold and silver amounts gets the copper coin.
  if (value == ToolManager::GOLDNUM) return tm.GetGoldPrefab();
  if (value == ToolManager::SILVERNUM) return tm.GetSliverPrefab();
  return tm.GetCopperPrefab();
}

void Xitieshi::FlyCoin(engine::Vector3 from, const std::string& uid, int value) {
  ToolManager* tm = ToolManager::Instance();
  Room* room = Room::Instance();
  Person* target = room ? room->GetPerson(uid) : nullptr;
  const engine::Template* tpl = tm ? CoinFor(*tm, value).get() : nullptr;
  engine::GameObject* coin = tpl && target ? engine::Instantiate(*tpl, from, engine::Quaternion::identity()) : nullptr;
  if (!coin) return;
  // The target is looked up again by uid on arrival, since the character may have left the room
  // during the flight.
  coin->AddComponent<FlytoPerson>()->Init(target->gameObject(), COINFLYSPEED, [uid, value] {
    Room* r = Room::Instance();
    Person* p = r ? r->GetPerson(uid) : nullptr;
    if (p && Logic::Instance()) Logic::Instance()->EatMoney(p, value);
  });
}

// Only the owner's client pulls: it tells the server and relays each pull, which the other
// clients replay with the same flying coin.
void Xitieshi::Start() {
  if (!Valid()) return;
  // Set before the ownership check, so clients that only replay pulls get it as well; FlyCoin is
  // static and reads this shared value.
  COINFLYSPEED = _flyspeed;
  Person* owner = Owner();
  ToolManager* tm = ToolManager::Instance();
  SkillSystem* ss = SkillSystem::Instance();
  Room* room = Room::Instance();
  auto* self = room ? room->Self() : nullptr;
  if (owner && tm && ss && ItemRelay::Controls(owner) && !(self && self->_isGhost)) {
    int goldLayer = engine::LayerMask::NameToLayer("GOLD");
    for (engine::Collider* c : ss->GetRangeObjs(owner->transform()->position(), goldLayer, _r)) {
      BoxTouch* heap = c->gameObject()->GetComponentInParent<BoxTouch>();
      if (!heap || heap->gameObject()->isDestroying()) continue;
      // Id, value and position are read before RemoveGold, since the heap need not outlast that
      // call.
      int id = heap->GetMouneyId();
      int value = heap->GetMouneyNum();
      engine::Vector3 from = heap->transform()->position();
      // On 0 the heap is skipped, so nothing is flown, claimed or relayed for it.
      if (tm->RemoveGold(id) == 0) continue;
      FlyCoin(from, _uid, value);
      ItemRelay::TakeGold(owner, id, value);
      ItemRelay::Send(_uid, STUITEM(std::to_string(id), 3, _uid, value, ItemRelay::Clock()).GetString());
    }
  }
  DestroyHolder();
}
