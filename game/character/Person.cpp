#include "character/Person.h"

#include "character/AI.h"
#include "character/DusCom.h"
#include "character/StateCom.h"
#include "engine/Animator.h"
#include "engine/Physics.h"
#include "engine/Renderer.h"
#include "ui/RankingList.h"

float Person::_onIceSpeed = 0;
float Person::_onGluespeed = -0.5f;

void Person::Awake() {}
void Person::Start() {}
void Person::FixedUpdate() {}
void Person::SetID(const std::string& id, bool self) {
  _uid = id;
  _isSelf = self;
}
void Person::InitLayer(int) {}
void Person::SetOldLayer() {}
void Person::Init(float, float, float, const STUIdMat& skin) { _skin = skin; }
void Person::SetAI(::AI* ai) { _ai = ai; }
void Person::SetAI() {}
void Person::RoomStart() {}
void Person::SetRunEffect() {}
void Person::LockSelfControl(bool) {}
void Person::SetPersonState(int) {}
bool Person::AI() const { return static_cast<bool>(_ai); }
void Person::SetSelfControl(float, float) {}
void Person::SetAISelfControl(float, float, std::function<void()>) {}
void Person::SetSelfCancelControl() {}
STUCONTROL Person::SendSelfControl() { return {}; }
void Person::SetOtherControl(const std::string&) {}
void Person::SetMovePos(float, float, float) {}
engine::Vector3 Person::AddMove() { return {}; }
void Person::MathVelocity(engine::Vector3) {}
void Person::CheckOnGround() {}
void Person::FollowRunEffect() {}
void Person::PushMoveEffectTimerId(int) {}
void Person::RemoveMoveEffectTimerId(int) {}
void Person::Freeze(int) {}
void Person::ChangeColliderSize(float) {}
void Person::AnimalSkill() {}
void Person::SetDead(int, engine::Vector3) {}
void Person::Bom(engine::GameObject*) {}
void Person::BeHite(engine::GameObject*, int, engine::Vector3) {}
void Person::AfterReLife(bool) {}
void Person::SetGhost(bool) {}
void Person::DropGold() {}
void Person::ReceiveItem(int) {}
void Person::UseItem(int) {}
int Person::HaveTool() const { return _itemId1 != -1 ? 1 : (_itemId2 != -1 ? 2 : 0); }
void Person::DoAction(const std::string&) {}
void Person::ClearItem() {}
void Person::ClearBuff() {}
void Person::ClearAllEffect() {}
void Person::ClearAllEffectTimer() {}
void Person::TransShow(int) {}
void Person::SetLost(bool) {}
void Person::ShowOutline(bool) {}
void Person::SlowChangeHide(float, float, std::function<void()>) {}
void Person::SetShow(int) {}
void Person::SetHide(bool) {}
void Person::InGrass(bool, const std::string&) {}
void Person::TriggerEnter(engine::GameObject*) {}
void Person::TriggerExit(engine::GameObject*) {}
void Person::WillTouchFish(::TouchFish*) {}
::TouchFish* Person::GetWillTouch() const { return nullptr; }
void Person::TouchFish(::TouchFish*, int) {}
void Person::ChangeFish(const std::string&) {}
void Person::BeDropFish(float, float, float) {}
void Person::DropSign() {}
void Person::Clear() {}

void Person::Reflect(engine::TypeBuilder<Person>& t) {
  t.Field("_footEffect", &Person::_footEffect)
      .Method("SetGhost", &Person::SetGhostFlag)
      .Method("RoomStart", &Person::RoomStart)
      .Method("Clear", &Person::Clear)
      .Method("SetAI", static_cast<void (Person::*)()>(&Person::SetAI));
}

TB_REGISTER_COMPONENT(Person)
