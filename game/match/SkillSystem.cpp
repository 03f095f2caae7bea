/*
 * Turns the use of an item into an object in the scene and lets other code find that object by
 * uuid. UseSkill takes a snapshot of the use and leaves it with a timer; when the lead time is
 * over, Spawn checks that the snapshot still holds and builds a holder with the item below it.
 * Both steps and the lookups meet in _itemDic, which holds the holder and not the item itself.
 * Effects on characters take a separate path and are not registered.
 */
#include "match/SkillSystem.h"

#include "character/Person.h"
#include "config/ItemConfig.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "items/ItemTime.h"
#include "resources/IOCom.h"
#include "ui/SoundCom.h"

TB_REGISTER_COMPONENT(SkillSystem)

SkillSystem* SkillSystem::_instance = nullptr;

namespace {
// Items that follow their user (the glove and the water gun).
bool FollowsUser(int itemId) { return itemId == 11 || itemId == 12; }
}  // namespace

void SkillSystem::Awake() { _instance = this; }

void SkillSystem::OnDestroy() {
  // Guarded so that an old system destroyed after a new one woke does not clear the new one's
  // pointer.
  if (_instance == this) _instance = nullptr;
}

void SkillSystem::UseSkill(Person* person, int itemId, const std::string& uuid) {
  if (!ItemConfig::Instance().HaveItem(itemId)) {
    engine::Log::Error("have not this item " + std::to_string(itemId));
    return;
  }
  if (!person) return;
  SoundCom::PlayEffect("UseItem");
  STUItemConfig row = ItemConfig::Instance().GetItem(itemId);
  // The life count is stored now so that Spawn can compare it later: a user at 1 when using the
  // item and at 2 when it is due gets nothing.
  STUTIMEINFO info{uuid, row.path, person, FollowsUser(itemId) ? 1 : 2, person->LIFELOSTNUM()};
  engine::Ref<SkillSystem> self = this;
  ItemTime::After(row.leadTime, [self, info] {
    if (self) self->Spawn(info);
  });
}

void SkillSystem::Spawn(const STUTIMEINFO& info) {
  Person* person = info.person.get();
  // A user taken out before the item appears loses the use.
  if (!person || person->LIFELOSTNUM() != info.lifenum) return;
  // A uuid stands for one live object. Overwriting the entry would leave the earlier holder in the
  // scene with no way to find it.
  if (GetItem(info.uuid)) {
    engine::Log::Error("item " + info.uuid + " exists already");
    return;
  }
  const engine::Template* tpl = IOCom::Instace().LoadResource(info.path);
  if (!tpl) {
    engine::Log::Error("item template missing: " + info.path);
    return;
  }
  engine::Transform* user = person->transform();
  engine::GameObject* holder = engine::GameObject::Create(info.uuid, transform());
  holder->transform()->SetPosition(user->position());
  holder->transform()->SetRotation(user->rotation());
  if (info.postype == 1) holder->transform()->SetParent(user, true);
  // Registered before the item wakes, so its script finds its holder under the uuid.
  _itemDic[info.uuid] = holder;
  engine::World::Current().BeginBuild();
  engine::GameObject* item = engine::Instantiate(*tpl, holder->transform());
  if (item) item->name = person->_uid + "|" + info.uuid;
  engine::World::Current().EndBuild(holder);
  // EndBuild has run by now even if no item was made, so the build is closed before the entry and
  // the empty holder are undone.
  if (!item) {
    _itemDic.erase(info.uuid);
    engine::Destroy(holder);
  }
}

engine::GameObject* SkillSystem::GetItem(const std::string& uuid) const {
  auto it = _itemDic.find(uuid);
  if (it == _itemDic.end()) return nullptr;
  engine::GameObject* obj = it->second.get();
  // A holder already being destroyed counts as missing, even while its entry is still in the map.
  return obj && !obj->isDestroying() ? obj : nullptr;
}

// Drops only the entry; the object stays in the scene until someone destroys it.
void SkillSystem::RemoveItem(const std::string& uuid) { _itemDic.erase(uuid); }

engine::GameObject* SkillSystem::CreateEffect(Person* person, const engine::Template* effect) {
  if (!person || !effect) return nullptr;
  engine::Transform* node = person->transform()->Find("TX/" + effect->name());
  // An effect without a node of its own name falls back to the common TX node.
  if (!node) node = person->transform()->Find("TX");
  if (!node) {
    engine::Log::Error("no effect node TX on " + person->gameObject()->name);
    return nullptr;
  }
  engine::GameObject* obj = engine::Instantiate(*effect, node);
  if (!obj) return nullptr;
  obj->transform()->SetLocalPosition({});
  obj->transform()->SetLocalRotation(engine::Quaternion::identity());
  return obj;
}

std::vector<engine::Collider*> SkillSystem::GetRangeObjs(engine::Vector3 pos, int layer, float range) const {
  // Physics takes a bit mask, so layer 3 becomes 8. The check keeps the shift within the 32 bits
  // of an int.
  if (layer < 0 || layer > 31) return {};
  return engine::Physics::OverlapSphere(pos, range, 1 << layer);
}
