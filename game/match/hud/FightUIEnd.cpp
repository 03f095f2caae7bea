// The end screen of the fight HUD.
#include <algorithm>

#include "config/SkinConfig.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "match/GoldMath.h"
#include "match/hud/FightUI.h"
#include "resources/IOCom.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"
#include "session/UserInfo.h"
#include "ui/SoundCom.h"

using engine::GameObject;
using engine::Transform;

namespace {

// Fills the label at path below slot. A missing child, or one without a Text component, is passed
// over without a log line.
void SetText(Transform* slot, const char* path, const std::string& text) {
  Transform* t = slot->Find(path);
  if (auto* label = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr) label->SetText(text);
}

void Show(Transform* slot, const char* path, bool on) {
  if (Transform* t = slot->Find(path)) t->gameObject()->SetActive(on);
}

// Shifts the child by dx relative to where it stands now rather than to a fixed place; a negative
// dx moves it left.
void MoveRight(Transform* slot, const char* path, float dx) {
  Transform* t = slot->Find(path);
  if (auto* rect = t ? t->gameObject()->GetComponent<engine::RectTransform>() : nullptr) rect->anchoredPosition.x += dx;
}

/// The results model of `uid`'s skin; null when the uid is not in the room or has no model.
const engine::Template* ResultModel(const std::string& uid, bool& missing) {
  // Only a failed load sets missing. ShowEnd needs the difference: it logs out for a failed load,
  // but just leaves the slot without a model when the uid is not in the room.
  missing = false;
  Room* room = Room::Instance();
  if (!room) return nullptr;
  auto it = room->_personDic.find(uid);
  if (it == room->_personDic.end()) return nullptr;
  const std::string path = SkinConfig::Instance().GetSkin(it->second.roleid, it->second.skinid).uiprefab;
  const engine::Template* model = IOCom::Instace().LoadResource(path);
  missing = model == nullptr;
  return model;
}

/// The player's name as the room knows it; the uid for a player the room does not know.
std::string RoomName(const std::string& uid) {
  Room* room = Room::Instance();
  auto it = room ? room->_personDic.find(uid) : decltype(room->_personDic)::iterator{};
  return room && it != room->_personDic.end() && !it->second.name.empty() ? it->second.name : uid;
}

}  // namespace

void FightUI::ShowEnd(const std::vector<Logic::STUPlayerInfo>& info, std::function<void()> endfun) {
  GameObject* page = _endPage.get();
  if (page) page->SetActive(true);
  const int n = std::min<int>(static_cast<int>(info.size()), 6);
  const std::string& self = UserInfo::Instance().UID;
  int rank = 0;
  for (int i = 0; page && i < 6; ++i) {
    Transform* slot = page->transform()->Find("People/" + std::to_string(i));
    if (!slot) continue;
    if (i >= n) {
      slot->gameObject()->SetActive(false);
      continue;
    }
    const Logic::STUPlayerInfo& record = info[i];
    slot->gameObject()->SetActive(true);
    SetText(slot, "Name/Text", RoomName(record.uid));
    SetText(slot, "Money/Text", std::to_string(GoldMath::Count(record.gold)));
    if (record.uid == self) {
      Show(slot, "Me", true);
      Show(slot, "Bnt_Add", false);
      rank = i + 1;
      // The account takes the end gold once per match, even if the end screen is shown again.
      if (!_goldCredited) UserInfo::Instance().GOLD = GoldMath::Add(UserInfo::Instance().GOLD, GoldMath::Count(record.gold));
      _goldCredited = true;
    }
    bool missing = false;
    const engine::Template* model = ResultModel(record.uid, missing);
    if (!model) {
      if (missing)
        if (ConnectionCenter* center = ConnectionCenter::Instance()) center->Logout("Load error ");
      continue;
    }
    GameObject* shown = engine::Instantiate(*model, slot);
    const float dx = static_cast<float>(_fixPos[n - 1][i]);
    if (i <= 2) MoveRight(slot, "Image (1)", dx);
    MoveRight(slot, "Model", dx);
    if (!shown) continue;
    if (Transform* at = slot->Find("Model")) {
      shown->transform()->SetPosition(at->position());
      // Drawn in the place of its stand-in, so the card's name, gold and place are drawn over it.
      shown->transform()->SetSiblingIndex(at->GetSiblingIndex() + 1);
    }
    shown->transform()->SetLocalScale(engine::Vector3::one() * kModelScale);
    shown->transform()->SetLocalRotation(engine::Quaternion::identity());
    // The winner cheers.
    if (i == 0)
      if (auto* animator = shown->GetComponentInChildren<engine::Animator>(true)) animator->Play("Win");
  }
  // A place on the podium sounds as a win.
  SoundCom::PlayEffect(rank >= 1 && rank <= 3 ? "Win" : "Lose");
  if (rank <= 3) {
    if (engine::Camera* cam = CAMERA()) cam->blur = true;
    if (GameObject* win = _cameraWin.get()) {
      win->SetActive(true);
      if (Transform* place = win->transform()->Find("Canvas/win-" + std::to_string(rank))) place->gameObject()->SetActive(true);
    }
  }
  After(kEndSeconds, [endfun = std::move(endfun)](FightUI& hud) {
    if (GameObject* win = hud._cameraWin.get()) win->SetActive(false);
    if (engine::Camera* cam = hud.CAMERA()) cam->blur = false;
    if (GameObject* end = hud._endPage.get())
      if (auto* animator = end->GetComponent<engine::Animator>()) animator->SetInteger("state", 1);
    if (endfun) endfun();
  });
}
