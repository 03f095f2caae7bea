/*
 * Keeps the boxes and coins of a fight in two maps, boxes by item position and coins as lists
 * under an integer key made from the ground point. Placing creates an object from a template, sets
 * up its BoxTouch and files it in its map; removing looks it up there, destroys it and drops the
 * entry. The maps hold refs that are tested before use, because a box or coin may be gone before
 * its entry is.
 */
#include "match/ToolManager.h"

#include <algorithm>
#include <cmath>

#include "arena/GroundManager.h"
#include "character/Person.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Template.h"
#include "items/BoxTouch.h"
#include "items/ItemTime.h"
#include "match/SkillSystem.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"
#include "session/Records.h"

TB_REGISTER_COMPONENT(ToolManager)

ToolManager* ToolManager::_instance = nullptr;

namespace {
// Coins are made out of sight and then placed.
constexpr engine::Vector3 kHidden{0, 2000, 0};
constexpr int kThrowSteps = 30;
constexpr float kThrowRest = 0.5f;  // seconds after landing before a thrown coin can be taken
constexpr float kKeyReach = 100000;  // largest coordinate told apart by a gold key

engine::BoxCollider* CoinCollider(engine::GameObject* coin) { return coin->GetComponentInChildren<engine::BoxCollider>(true); }

void DestroyAll(const std::vector<engine::Ref<engine::GameObject>>& objs) {
  for (auto& o : objs)
    if (o) engine::Destroy(o.get());
}
}  // namespace

void ToolManager::Reflect(engine::TypeBuilder<ToolManager>& t) {
  t.Field("_boxPrefab", &ToolManager::_boxPrefab)
      .Field("_goldPrefabs", &ToolManager::_goldPrefabs)
      .Field("_showPrefabs", &ToolManager::_showPrefabs);
}

void ToolManager::Awake() { _instance = this; }

void ToolManager::OnDestroy() {
  // When a newer manager has already run Awake, the old one leaves that pointer alone.
  if (_instance == this) _instance = nullptr;
}

int ToolManager::GoldKey(engine::Vector3 pos) {
  // Arena places are a few dozen units across; the clamp keeps the key of any position in int range.
  auto whole = [](float v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -kKeyReach, kKeyReach)) : 0; };
  // Example: x 3.7 and z -2.5 give 3 and -2, so the key is 29998. With both parts at the clamp the
  // sum is 1000100000, which still fits an int. A part that is not finite counts as 0.
  return whole(pos.z) + 10000 * whole(pos.x);
}

int ToolManager::SetLogicGold(engine::Vector3 pos, int gold, const std::string& uId) {
  int key = GoldKey(pos);
  // Values up to 10 take template 0, 11 to 20 template 1, and anything above 20 template 2.
  size_t kind = gold <= COPPERNUM ? 0 : gold > SILVERNUM ? 2 : 1;
  const engine::Template* tpl = kind < _goldPrefabs.size() ? _goldPrefabs[kind].get() : nullptr;
  engine::GameObject* coin = tpl ? engine::Instantiate(*tpl, transform()) : nullptr;
  if (!coin) {
    engine::Log::Error("coin template missing for gold " + std::to_string(gold));
    // The caller gets the key even though no coin was made or filed under it.
    return key;
  }
  coin->transform()->SetPosition(kHidden);
  if (uId == "-1") {
    coin->transform()->SetPosition({pos.x, 0, pos.z});
  } else {
    // The collider stays off during the flight; ThrowFlight turns it on again after the landing.
    if (auto* box = CoinCollider(coin)) box->SetEnabled(false);
    Person* thrower = Room::Instance() ? Room::Instance()->GetPerson(uId) : nullptr;
    if (thrower) {
      ThrowFlight(coin, thrower->transform()->position() + engine::Vector3{0, 1, 0}, pos);
    } else if (ConnectionCenter* cc = ConnectionCenter::Instance()) {
      cc->Logout("count have this person " + uId);
    }
  }
  coin->name = std::to_string(gold) + "|" + std::to_string(key);
  if (auto* bt = coin->GetComponent<BoxTouch>()) bt->Init(1, gold, uId, 0);
  // A thrown coin is filed under its landing key at once, so RemoveGold can destroy it in mid-air.
  AddGold(key, coin);
  return key;
}

// The coin rises 1 above the thrower and falls in an arc onto the target over 30 steps; it can
// be taken 0.5 s after landing.
void ToolManager::ThrowFlight(engine::GameObject* coin, engine::Vector3 start, engine::Vector3 target) {
  // The callbacks hold a ref and test it each time, since the coin may be destroyed before the
  // flight or the rest ends.
  engine::Ref<engine::GameObject> ref = coin;
  ItemTime::EverySteps(kThrowSteps, [ref, start, target](int n) {
    engine::GameObject* c = ref.get();
    if (!c) return;
    if (n == 1) {
      c->transform()->SetPosition(start + engine::Vector3{0, 1, 0});
    } else {
      // Step 15 puts the coin a quarter of the way from target to start; step 30 makes the factor
      // 0, so x and z are exactly the target's.
      engine::Vector3 p = target + (start - target) * (static_cast<float>(kThrowSteps - n) / 60.0f);
      int d = n - 15;
      // The added height peaks at 0.27 on step 15 and is 0.2025 on step 30.
      p.y += static_cast<float>(900 - d * d) * 0.03f * 0.01f;
      c->transform()->SetPosition(p);
    }
    if (n == kThrowSteps)
      ItemTime::After(kThrowRest, [ref] {
        if (ref)
          if (auto* box = CoinCollider(ref.get())) box->SetEnabled(true);
      });
  });
}

void ToolManager::AddGold(int posi, engine::GameObject* goldObj) { _goldDic[posi].push_back(goldObj); }

std::vector<engine::GameObject*> ToolManager::GetGold(int posi) const {
  std::vector<engine::GameObject*> out;
  if (auto it = _goldDic.find(posi); it != _goldDic.end())
    for (auto& o : it->second)
      if (o) out.push_back(o.get());
  return out;
}

int ToolManager::RemoveGold(int posNum) {
  auto it = _goldDic.find(posNum);
  if (it == _goldDic.end()) return 0;
  int n = 0;
  // Coins already being destroyed are not counted, so the result can be smaller than the list.
  for (auto& o : it->second)
    if (o && !o->isDestroying()) ++n;
  DestroyAll(it->second);
  _goldDic.erase(it);
  return n;
}

void ToolManager::Refresh(const std::vector<int>& list) {
  const engine::Template* tpl = _boxPrefab.get();
  GroundManager* gm = GroundManager::Instance();
  for (int posId : list) {
    // An entry whose box has gone counts as free and is overwritten below. A position listed twice
    // gets one box, as the second pass finds the first.
    if (auto it = _boxDic.find(posId); it != _boxDic.end() && it->second) continue;
    if (!tpl || !gm) {
      engine::Log::Error("item box or arena missing: no box at " + std::to_string(posId));
      return;
    }
    engine::Vector3 p = gm->GetItemPos(posId);
    engine::GameObject* box = engine::Instantiate(*tpl, transform());
    if (!box) return;
    box->transform()->SetPosition({p.x, 0, p.z});
    box->name = std::to_string(posId);
    BoxTouch* bt = box->GetComponent<BoxTouch>();
    if (!bt) {
      engine::Log::Error("item box template has no BoxTouch");
      // Without a BoxTouch the box cannot be filed, and RemoveItem could never find it.
      engine::Destroy(box);
      return;
    }
    bt->Init(0, 0, "-1", posId);
    _boxDic[posId] = bt;
  }
}

void ToolManager::RemoveItem(int posId) {
  auto it = _boxDic.find(posId);
  if (it == _boxDic.end()) return;
  if (BoxTouch* bt = it->second.get()) engine::Destroy(bt->gameObject());
  _boxDic.erase(it);
}

void ToolManager::RemoveTool(int posId) { RemoveItem(posId); }

// Unlike the int overload, which takes a box position, a number here is a coin key: 5 removes a
// box, "5" removes coins. Items of the SkillSystem are tried first.
void ToolManager::RemoveTool(const std::string& uuid) {
  if (SkillSystem* ss = SkillSystem::Instance())
    if (engine::GameObject* obj = ss->GetItem(uuid)) {
      engine::Destroy(obj);
      return;
    }
  // Only a whole number names a gold position.
  if (uuid.empty() || RecordText::FormatInt(RecordText::ParseInt(uuid)) != uuid) return;
  RemoveGold(RecordText::ParseInt(uuid));
}

void ToolManager::RemovePrefab(engine::GameObject* obj) {
  if (obj) engine::Destroy(obj);
}

void ToolManager::Clear() {
  // Only the entries go, so RemoveItem and RemoveGold no longer reach the old objects, and Refresh
  // treats every position as free.
  _boxDic.clear();
  _goldDic.clear();
}
