/*
 * Ages a status item each physics step, keeps its holder on the user after each frame's movement,
 * and cleans up when it goes. Effect objects made through Attach are remembered in _attached, and
 * OnDestroy destroys those that still exist before the base class does its part. An effect shown
 * in another way is not removed here.
 */
#include "items/StatusItem.h"

#include "character/Person.h"
#include "items/ItemRelay.h"
#include "match/SkillSystem.h"
#include "room/Room.h"
#include "session/Records.h"

void StatusItem::FixedUpdate() {
  if (Valid()) LiveFor(_time, _stopTime);
}

void StatusItem::LateUpdate() {
  if (Person* user = Valid() ? Owner() : nullptr) Holder()->SetPosition(user->transform()->position());
}

void StatusItem::OnDestroy() {
  for (auto& fx : _attached)
    if (fx) engine::Destroy(fx.get());
  _attached.clear();
  ItemScript::OnDestroy();
}

std::vector<Person*> StatusItem::Others() const {
  std::vector<Person*> out;
  if (Room* room = Room::Instance())
    for (auto& [uid, info] : room->_personDic)
      if (uid != _uid)
        if (auto* p = dynamic_cast<Person*>(info.script.get())) out.push_back(p);
  return out;
}

engine::GameObject* StatusItem::Attach(Person* person, const engine::TemplateRef& effect) {
  SkillSystem* ss = SkillSystem::Instance();
  engine::GameObject* obj = ss ? ss->CreateEffect(person, effect.get()) : nullptr;
  if (obj) _attached.emplace_back(obj);
  return obj;
}

void StatusItem::MarkAll() {
  Attach(Owner(), _castEffect);
  for (Person* p : Others()) {
    Attach(p, _hitEffect);
    Attach(p, _buffEffect);
  }
}

void StatusItem::SendBuff(int type, float param1, float param2) const {
  if (ItemRelay::Controls(Owner()))
    ItemRelay::Send(_uid, STUBUFF(type, param1, param2, 0, 0, "", "", "", ItemRelay::Clock()).GetString());
}

// The callback keeps a reference to the holder and none to this item, so it can be called after
// both are gone and then does nothing.
std::function<void()> StatusItem::HolderKiller() const {
  engine::Ref<engine::GameObject> holder = Holder()->gameObject();
  return [holder] {
    if (holder) engine::Destroy(holder.get());
  };
}
