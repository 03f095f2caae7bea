/*
 * Ties an item object to its owner and its holder through the object's name. Awake looks the uuid
 * up once, and the result gates Holder and OnDestroy and reaches subclasses through Valid.
 * Destroying the item and relaying its pose both go through Holder.
 */
#include "items/ItemScript.h"

#include "character/Person.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "items/ItemRelay.h"
#include "items/ItemTime.h"
#include "match/SkillSystem.h"
#include "room/Room.h"
#include "session/Records.h"

void ItemScript::Awake() {
  engine::GameObject* named = NamedObject();
  const std::string name = named ? named->name : std::string();
  // Splits at the first bar: "7|42" gives uid 7 and uuid 42, while "7" gives uid 7 and an empty
  // uuid, which is not valid.
  size_t bar = name.find('|');
  if (bar != std::string::npos) {
    _uid = name.substr(0, bar);
    _uuid = name.substr(bar + 1);
  } else {
    _uid = name;
  }
  SkillSystem* ss = SkillSystem::Instance();
  _valid = !_uuid.empty() && ss && ss->GetItem(_uuid);
  if (_valid) return;
  if (ActsWithoutUuid())
    engine::Log::Warning("item object " + name + " has no registered uuid: it acts without its item record");
  else
    engine::Log::Error("item object " + name + " ignored: no registered uuid");
}

// An override must call this as well, or the uuid is not unregistered here.
void ItemScript::OnDestroy() {
  if (!_valid) return;
  if (SkillSystem* ss = SkillSystem::Instance()) ss->RemoveItem(_uuid);
}

Person* ItemScript::Owner() const {
  Room* room = Room::Instance();
  return room ? room->GetPerson(_uid) : nullptr;
}

engine::Transform* ItemScript::Holder() const {
  SkillSystem* ss = SkillSystem::Instance();
  // The uuid can be removed after Awake, so the lookup is repeated, and the named object stands in
  // when nothing is found.
  engine::GameObject* holder = ss && _valid ? ss->GetItem(_uuid) : nullptr;
  return holder ? holder->transform() : NamedObject()->transform();
}

void ItemScript::DestroyHolder() { engine::Destroy(Holder()->gameObject()); }

void ItemScript::LiveFor(float& clock, float life) {
  // The caller owns the clock and must call once per physics step: with life 2 and steps of 0.02 s
  // the holder goes at about the hundredth call.
  clock += engine::Time::deltaTime();
  if (clock >= life) DestroyHolder();
}

Person* ItemScript::AnyPerson(engine::Collider& other) { return ItemRelay::AnyPerson(other); }

engine::GameObject* ItemScript::ShowFor(Person* person, const engine::TemplateRef& effect, float seconds) {
  SkillSystem* ss = SkillSystem::Instance();
  engine::GameObject* obj = ss ? ss->CreateEffect(person, effect.get()) : nullptr;
  if (!obj) return nullptr;
  engine::Ref<engine::GameObject> ref = obj;
  ItemTime::After(seconds, [ref] {
    if (ref) engine::Destroy(ref.get());
  });
  return obj;
}

std::string ItemScript::EffectName(const engine::TemplateRef& effect) {
  const engine::Template* t = effect.get();
  return t ? t->name() : std::string();
}

void ItemScript::SendState(const std::string& uid) const {
  engine::Transform* h = Holder();
  // Only x and z of the position are sent; the height is left out, while the rotation goes whole.
  engine::Vector3 p = h->position();
  engine::Quaternion q = h->rotation();
  ItemRelay::Send(uid, STUSTATE(_uuid, p.x, p.z, q.x, q.y, q.z, q.w, ItemRelay::Clock()).GetString());
}
