#include "match/hud/FightUI.h"

#include "engine/Camera.h"
#include "ui/RankingList.h"

FightUI* FightUI::_instance = nullptr;

void FightUI::Reflect(engine::TypeBuilder<FightUI>& t) {
  t.Field("_camera", &FightUI::_camera)
      .Field("_rl", &FightUI::_rl)
      .Field("_skillBtn1", &FightUI::_skillBtn1)
      .Field("_skillBtn2", &FightUI::_skillBtn2)
      .Field("_skillsp1", &FightUI::_skillsp1)
      .Field("_skillsp2", &FightUI::_skillsp2)
      .Field("_timeImage", &FightUI::_timeImage)
      .Field("_numG", &FightUI::_numG)
      .Field("_numY", &FightUI::_numY)
      .Field("_numR", &FightUI::_numR)
      .Field("_numShow", &FightUI::_numShow)
      .Field("_bliendWin", &FightUI::_bliendWin)
      .Field("_panelMovebcak", &FightUI::_panelMovebcak)
      .Field("_images", &FightUI::_images)
      .Field("_cameraWin", &FightUI::_cameraWin)
      .Field("_endPage", &FightUI::_endPage)
      .Field("_ghostBase", &FightUI::_ghostBase)
      .Field("_peopleBase", &FightUI::_peopleBase)
      .Field("_sliderBase", &FightUI::_sliderBase)
      .Method("ShowGameType", &FightUI::ShowGameType)
      .Method("ShowNum", &FightUI::ShowNum)
      .Method("InitShow", &FightUI::InitShow)
      .Method("InitTime", &FightUI::InitTime)
      .Method("HideBliend", &FightUI::HideBliend)
      .Method("Jump", &FightUI::Jump)
      .Method("SetGhost", &FightUI::SetGhost)
      .Method("DelPlayerHead", &FightUI::DelPlayerHead)
      .Method("Clear", &FightUI::Clear);
}
TB_REGISTER_COMPONENT(FightUI)

engine::Camera* FightUI::CAMERA() const { return _camera.get(); }

void FightUI::Awake() { _instance = this; }
void FightUI::Start() {}
void FightUI::Update() {}
void FightUI::FixedUpdate() {}
void FightUI::OnDestroy() {
  _destroying = true;
  if (_instance == this) _instance = nullptr;
}

void FightUI::ShowGameType() {}
void FightUI::ShowNum(int) {}
void FightUI::InitShow() {}
void FightUI::InitTime(int second) { _timeTotle = _time = second; }
void FightUI::ShowTime(int) {}
void FightUI::InitSkillBtn(int, const std::string&, int) {}
bool FightUI::UseSkill(int) { return false; }
void FightUI::InitSkillBtn(int, bool) {}
void FightUI::ActiveSkillBtn(bool) {}
void FightUI::ShowBlind(bool) {}
void FightUI::HideBliend() {}
void FightUI::ShowMoveBack(bool) {}
void FightUI::Jump() {}
void FightUI::SetPlayerInfo(const std::string& uid, int gold) {
  if (RankingList* rl = _rl.get()) rl->SetPlayerInfo(uid, gold);
}
void FightUI::SetPlayerInfoTotal(const std::string& uid, int gold) {
  if (RankingList* rl = _rl.get()) rl->SetPlayerInfoTotal(uid, gold);
}
void FightUI::SetGhost(const std::string& uid) {
  if (RankingList* rl = _rl.get()) rl->SetGhost(uid);
}
void FightUI::DelPlayerHead(const std::string& uid) {
  if (RankingList* rl = _rl.get()) rl->DelPlayer(uid);
}
void FightUI::ShowEnd(const std::vector<Logic::STUPlayerInfo>&, std::function<void()> endfun) {
  if (endfun) endfun();
}
int FightUI::ShowTimeRound(engine::GameObject*, float, const std::string&, std::function<void(const std::string&)>) {
  return -1;
}
void FightUI::StopTimeRound(engine::GameObject*) {}
void FightUI::RemoveTimeRound(engine::GameObject*) {}
void FightUI::Clear() {}
void FightUI::OnInvisible(Person*) {}
void FightUI::OnVisible(Person*) {}
bool FightUI::LineCrossXY(engine::Vector3, engine::Vector3, engine::Vector3, engine::Vector3) { return false; }
engine::Vector3 FightUI::Intersection(engine::Vector3, engine::Vector3, engine::Vector3, engine::Vector3) { return {}; }
