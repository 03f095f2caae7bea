#include "room/Room.h"

#include "match/MyTimeManager.h"

std::string Room::_roomId;
Room* Room::_instance = nullptr;

TB_REGISTER_COMPONENT(Room)

void Room::Awake() {
  _instance = this;
  // The room's timers live and die with it.
  if (!GetComponent<MyTimeManager>()) gameObject()->AddComponent<MyTimeManager>();
}

void Room::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

void Room::AddPlayer(const std::string& uid, int roldId, int skinId, const std::string& name, bool ready) {
  STUUIPERSONINFO info;
  info.roleid = roldId;
  info.skinid = skinId;
  info.ready = ready;
  info.name = name;
  info.index = static_cast<int>(_personDic.size());
  _personDic[uid] = std::move(info);
}
