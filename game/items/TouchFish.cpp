/*
 * Handles the fish's trigger in two states, told apart by _catchedPerson. While the fish is free,
 * a touch only asks the server for it; the carrier is set through SetCatchedPerson. While it is
 * carried, the client controlling the carrier keeps the bumpers in _touchOtherList, starts a time
 * round for a new one and stops it when the last has left. If the round completes, the carrier
 * drops the fish and the server is told.
 */
#include "items/TouchFish.h"

#include <algorithm>

#include "arena/GroundManager.h"
#include "character/Person.h"
#include "engine/Physics.h"
#include "engine/Settings.h"
#include "items/ItemRelay.h"
#include "match/hud/FightUI.h"
#include "session/ConnectionCenter.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(TouchFish)

namespace {
constexpr float kDropRound = 1;  // seconds of bumping before the fish drops
constexpr float kDropRing = 4;   // ring spacing of the drop point search

enum TimeEvent { kRobotTouch = 2, kStop = 3, kPlayerTouch = 4 };

// Bumpers of a carried fish: the characters this client drives and the other players'.
Person* Bumper(engine::Collider& other) {
  // Outside the PERSON layer only what ControlledPerson accepts counts; on it, AnyPerson decides.
  engine::GameObject* go = other.gameObject();
  if (!go || go->layer != engine::LayerMask::NameToLayer("PERSON")) return ItemRelay::ControlledPerson(other);
  return ItemRelay::AnyPerson(other);
}
}  // namespace

void TouchFish::Reflect(engine::TypeBuilder<TouchFish>& t) { t.Field("_collider", &TouchFish::_collider); }

void TouchFish::SetCatchedPerson(Person* person) { _catchedPerson = person; }

void TouchFish::OnTriggerEnter(engine::Collider& other) {
  Person* carrier = _catchedPerson.get();
  if (!carrier) {
    Person* p = ItemRelay::ControlledPerson(other);
    if (!p || p->_haveFish || p->GetWillTouch() == this) return;
    p->WillTouchFish(this);
    // While disabled, the collider reports no touches, so the request is not repeated.
    if (engine::Collider* c = _collider ? _collider.get() : GetComponent<engine::Collider>()) c->SetEnabled(false);
    if (ConnectionCenter* cc = ConnectionCenter::Instance()) cc->PickUpBox(gameObject()->name);
    return;
  }
  if (!ItemRelay::Controls(carrier)) return;
  Person* p = Bumper(other);
  if (!p || p == carrier || p->_haveFish) return;
  auto known = [&](const auto& e) { return e.first == p->_uid; };
  // A bumper already listed starts no second round.
  if (std::any_of(_touchOtherList.begin(), _touchOtherList.end(), known)) return;
  _touchOtherList.emplace_back(p->_uid, 0.0f);
  // The carrier's own position is the fallback when the ground manager is missing or finds no
  // spot.
  engine::Vector3 drop = carrier->transform()->position();
  if (GroundManager* gm = GroundManager::Instance()) {
    std::vector<engine::Vector3> spots = gm->GetRelifeNearPos(drop, 1, kDropRing);
    if (!spots.empty()) drop = spots.front();
  }
  const std::string uid = carrier->_uid;
  ItemRelay::Send(uid, STUTIME(uid, p->AI() ? kRobotTouch : kPlayerTouch, drop.x, drop.z, ItemRelay::Clock()).GetString());
  FightUI* ui = FightUI::Instance();
  if (!ui) return;
  // The round outlives this call, so the callback keeps a Ref to a carrier that may vanish, and a
  // copy of the drop point that was just relayed, so that both agree.
  engine::Ref<Person> ref = carrier;
  std::string name = gameObject()->name;
  ui->ShowTimeRound(carrier->gameObject(), kDropRound, uid, [ref, drop, name](const std::string&) {
    Person* c = ref.get();
    if (!c) return;
    c->BeDropFish(drop.x, 0, drop.z);
    if (ConnectionCenter* cc = ConnectionCenter::Instance()) cc->PickDownBox(c->_uid, name);
  });
}

void TouchFish::OnTriggerExit(engine::Collider& other) {
  Person* carrier = _catchedPerson.get();
  Person* p = Bumper(other);
  if (!carrier || !p || !ItemRelay::Controls(carrier)) return;
  auto it = std::find_if(_touchOtherList.begin(), _touchOtherList.end(), [&](const auto& e) { return e.first == p->_uid; });
  if (it == _touchOtherList.end()) return;
  _touchOtherList.erase(it);
  // With two bumpers, the first to leave changes nothing more; the second empties the list and
  // stops the round.
  if (!_touchOtherList.empty()) return;
  ItemRelay::Send(carrier->_uid, STUTIME(carrier->_uid, kStop, 0, 0, ItemRelay::Clock()).GetString());
  if (FightUI* ui = FightUI::Instance()) ui->StopTimeRound(carrier->gameObject());
}
