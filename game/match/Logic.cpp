#include "match/Logic.h"

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "session/ConnectionCenter.h"
#include "session/UserInfo.h"

Logic* Logic::_instance = nullptr;
int Logic::_condition = 0;
int Logic::_jumpNum = 0;
std::map<std::string, int> Logic::_posDic;
Logic::InfoDic Logic::_infoDic;

TB_REGISTER_COMPONENT(Logic)

void Logic::Reflect(engine::TypeBuilder<Logic>& t) {
  t.Field("_canvas", &Logic::_canvas)
      .Field("_light", &Logic::_light)
      .Method("UseSkill1", &Logic::UseSkill1)
      .Method("UseSkill2", &Logic::UseSkill2)
      .Method("OnBackMainUI", &Logic::OnBackMainUI)
      .Method("UI_EndLoadingOpen", &Logic::UI_EndLoadingOpen)
      .Method("ReadyTimeStart", &Logic::ReadyTimeStart);
}

// ------------------------------------------------------------------------------ static facts

void Logic::AddPos(const std::string& uid, int pos) { _posDic[uid] = pos; }

int Logic::GetPos(const std::string& uid) {
  auto it = _posDic.find(uid);
  return it == _posDic.end() ? 0 : it->second;
}

void Logic::AddInfo(const std::string& uid, const std::string& info) {
  for (auto& [sender, records] : _infoDic) {
    if (sender == uid) {
      records.push_back(info);
      return;
    }
  }
  _infoDic.emplace_back(uid, std::vector<std::string>{info});
}

// ------------------------------------------------------------------------------ lifecycle

void Logic::Awake() {
  engine::Application::SetTargetFrameRate(kFrameRate);
  _instance = this;
}

void Logic::Start() { _uid = UserInfo::Instance().UID; }

void Logic::Update() {
  if (!_gameReady) {
    // Records that arrive before the characters exist or after the end screen opened are dropped.
    _infoDic.clear();
    return;
  }
  if (_infoDic.empty()) return;
  // Event processing may queue more records (it never does today); take the queues first.
  InfoDic queues;
  queues.swap(_infoDic);
  for (auto& [sender, records] : queues)
    if (sender != _uid) MessageProcessing(sender, records);
}

void Logic::OnDestroy() {
  _infoDic.clear();
  _posDic.clear();
  if (_instance == this) _instance = nullptr;
}

// ------------------------------------------------------------------------------ accessors

ToolManager* Logic::GetTM() const { return nullptr; }
GroundManager* Logic::GetGM() const { return nullptr; }

void Logic::COIN(int value) {
  _coinNum = value;
  if (ConnectionCenter* center = ConnectionCenter::Instance()) center->ShowCoin(value);
}

// ------------------------------------------------------------------------------ match (filled in as the arena, characters and items land)

engine::GameObject* Logic::AddPerson(const std::string&, const std::string&, int, int, bool) { return nullptr; }
void Logic::ReadyTimeStart() {}
void Logic::RemoveTool(int) {}
void Logic::ChangeOnGround(Person*, const std::string&, const std::string&) {}
void Logic::PickupItem(int, int, const std::string&, int) {}
void Logic::EatMoney(Person*, int) {}
void Logic::SetObjInfo(const std::string&, float, float, float, float, float, float) {}
void Logic::UseSkill1() {}
void Logic::UseSkill2() {}
void Logic::MessageProcessing(const std::string&, const std::vector<std::string>&) {}
void Logic::OnBackMainUI() {}
void Logic::UI_EndLoadingOpen() {}
void Logic::OnBroadcastCallBack(const tb::pomelo::Message&) {}
void Logic::OnGameEndCallBack(const tb::pomelo::Message&) {}
void Logic::OnOtherDeadCallBack(const tb::pomelo::Message&) {}
void Logic::OnPickUpGoldCallBack(const tb::pomelo::Message&) {}
void Logic::OnPickDownGoldCallBack(const tb::pomelo::Message&) {}
void Logic::OnUniteGoldCallBack(const tb::pomelo::Message&) {}
void Logic::OnPickUpBoxCallBack(const tb::pomelo::Message&) {}
void Logic::OnPickDownBoxCallBack(const tb::pomelo::Message&) {}
void Logic::OnAddItemCallBack(const tb::pomelo::Message&) {}
void Logic::OnTimeStartCallBack(const tb::pomelo::Message&) {}
void Logic::EndCallback() {}
void Logic::ApplyBroadcast(const std::string&) {}
void Logic::SpreadGold(const std::string&, float) {}
