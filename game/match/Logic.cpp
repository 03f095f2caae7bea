#include "match/Logic.h"

Logic* Logic::_instance = nullptr;
Logic::InfoDic Logic::_infoDic;

void Logic::AddInfo(const std::string& uid, const std::string& info) {
  for (auto& [sender, records] : _infoDic) {
    if (sender == uid) {
      records.push_back(info);
      return;
    }
  }
  _infoDic.emplace_back(uid, std::vector<std::string>{info});
}

void Logic::Awake() { _instance = this; }

void Logic::OnDestroy() {
  if (_instance == this) _instance = nullptr;
  _infoDic.clear();
}

TB_REGISTER_COMPONENT(Logic)
