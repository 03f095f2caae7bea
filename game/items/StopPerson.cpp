/*
 * Holds an object by putting it back at _pos on each physics step; _effect 1 also flattens and
 * freezes it. Hold reuses a StopPerson already on the object: ReFresh ends the old hold and Init
 * starts the new one, so no second component is added.
 */
#include "items/StopPerson.h"

#include "arena/GroundManager.h"
#include "character/Person.h"
#include "engine/Log.h"

TB_REGISTER_COMPONENT(StopPerson)

namespace {
constexpr engine::Vector3 kFlat{1.3f, 0.2f, 1.3f};
}

void StopPerson::Init(engine::GameObject* obj, float time, float effect, std::function<void()> callback) {
  _obj = obj;
  _effect = effect;
  if (obj) {
    if (Person* p = obj->GetComponent<Person>()) p->SetSelfCancelControl();
    engine::Vector3 at = obj->transform()->position();
    // The object is held at ground height whatever height it had; with effects other than 1 the
    // first Step moves it there.
    _pos = {at.x, GroundManager::GROUNDHEIGHT, at.z};
    if (_effect == 1) {
      obj->transform()->SetLocalScale(kFlat);
      obj->transform()->SetPosition(_pos);
      if (Person* p = obj->GetComponent<Person>()) p->Freeze(1);
    }
  }
  Begin(time, std::move(callback));
}

bool StopPerson::Step(float) {
  if (engine::GameObject* obj = _obj.get()) obj->transform()->SetPosition(_pos);
  return true;
}

void StopPerson::Undo() {
  engine::Log::Info("Over");
  if (_effect == 1) Unflatten();
}

void StopPerson::ReFresh() {
  // The old callback has to run now because Begin will overwrite it. Unflatten likewise needs the
  // old _effect and _pos, so all of this comes before Init.
  if (auto callback = std::move(_endcallback)) callback();
  if (_effect == 1) Unflatten();
  _time = 0;
}

void StopPerson::Unflatten() {
  engine::GameObject* obj = _obj.get();
  if (!obj) return;
  obj->transform()->SetLocalScale(engine::Vector3::one());
  obj->transform()->SetPosition(_pos);
  if (Person* p = obj->GetComponent<Person>()) {
    p->SetSelfCancelControl();
    p->Freeze(0);
  }
}

StopPerson* StopPerson::Hold(engine::GameObject* obj, float time, float effect, std::function<void()> callback) {
  if (!obj) return nullptr;
  StopPerson* s = obj->GetComponent<StopPerson>();
  if (s)
    s->ReFresh();
  else
    s = obj->AddComponent<StopPerson>();
  s->Init(obj, time, effect, std::move(callback));
  return s;
}
