/*
 * Drives the lobby and its room window: skin choice, the ready countdown, the stands of the
 * players in the room and the way into the fight scene. RegRoomPlayer creates the Room and its
 * display; a skin change is written to UserInfo, then InRoom rebuilds the display and
 * SendChangeSkin reports it. Ready, called directly or after the countdown, sets _ready, which
 * blocks skin changes and lets OnCloseUpOver load the fight. Leaving takes two steps: Back starts
 * the animations, and UI_CloseDown hides the window, unlocks the controls and destroys a room that
 * was left or has ended.
 */
#include "room/MainUI.h"

#include <algorithm>
#include <charconv>

#include "analytics/TalkingDataC.h"
#include "config/SkinConfig.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "match/MyTimeManager.h"
#include "resources/IOCom.h"
#include "resources/Load.h"
#include "resources/LoadingUI.h"
#include "room/MainUITime.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"
#include "session/UserInfo.h"
#include "ui/SoundManager.h"
#include "ui/SoundSet.h"

MainUI* MainUI::_instance = nullptr;
// Static, so it outlives the component: the first-run tip appears at the first lobby start of a
// program run and not again when the scene is reloaded.
bool MainUI::_showedOnce = false;

TB_REGISTER_COMPONENT(MainUI)

namespace {

// Skin slots count from 1 to 6, while positions in the skin table count from 0, so slot i shows
// skins[i - 1]. Stands count from 0 to 5.
constexpr int kSlots = 6;
constexpr int kStands = 6;

// More than a message: with a ConnectionCenter alive the text goes to Logout, so a model that
// cannot be loaded ends in a logout call. The error log is the fallback without a center.
void Warning(const std::string& text) {
  if (ConnectionCenter* center = ConnectionCenter::Instance()) center->Logout(text);
  else engine::Log::Error(text);
}

// The timers sit on the Room's object, so this is null while no room exists; callers then go
// without their timer.
MyTimeManager* RoomTimers() {
  Room* room = Room::Instance();
  return room ? room->GetComponent<MyTimeManager>() : nullptr;
}

// The role's skins, or none for a role the table does not have.
const std::vector<STUIdMat>& SkinsOf(int role) {
  // Static because the function returns a reference, which must stay valid after the call.
  static const std::vector<STUIdMat> none;
  const SkinConfig& table = SkinConfig::Instance();
  return table.HaveItem(role) ? table.GetItem(role) : none;
}

}  // namespace

// Members are registered under strings. Renaming a C++ member does not change its string, and
// whatever refers to the member by name depends on that string.
void MainUI::Reflect(engine::TypeBuilder<MainUI>& t) {
  t.Field("_shopWin", &MainUI::_shopWin)
      .Field("_setWin", &MainUI::_setWin)
      .Field("_roomWin", &MainUI::_roomWin)
      .Field("_mainUI", &MainUI::_mainUI)
      .Field("_readyBtn", &MainUI::_readyBtn)
      .Field("_backBtn", &MainUI::_backBtn)
      .Field("_leftBtn", &MainUI::_leftBtn)
      .Field("_rightBtn", &MainUI::_rightBtn)
      .Field("_personStands", &MainUI::_personStands)
      .Field("_personOutStands", &MainUI::_personOutStands)
      .Field("_selfStandTrans", &MainUI::_selfStandTrans)
      .Field("_countDownObj", &MainUI::_countDownObj)
      .Field("_name", &MainUI::_name)
      .Field("_gold", &MainUI::_gold)
      .Field("_ani", &MainUI::_ani)
      .Field("_objStandPos", &MainUI::_objStandPos)
      .Field("_images", &MainUI::_images);
  t.Method("RegRoomPlayer", &MainUI::RegRoomPlayer)
      .Method("Ready", &MainUI::Ready)
      .Method("Back", &MainUI::Back)
      .Method("Change2Before", &MainUI::Change2Before)
      .Method("Change2Next", &MainUI::Change2Next)
      .Method("OnChangePrefab", &MainUI::OnChangePrefab)
      .Method("ShowShop", &MainUI::ShowShop)
      .Method("HideShop", &MainUI::HideShop)
      .Method("OpenShopWin", &MainUI::OpenShopWin)
      .Method("ShowSet", &MainUI::ShowSet)
      .Method("HideSet", &MainUI::HideSet)
      .Method("OnClickShare", &MainUI::OnClickShare)
      .Method("OnClickFriend", &MainUI::OnClickFriend)
      .Method("OnClickNotice", &MainUI::OnClickNotice)
      .Method("OnCloseWarn", &MainUI::OnCloseWarn)
      .Method("CloseTip", &MainUI::CloseTip)
      .Method("CloseTip1", &MainUI::CloseTip1)
      .Method("ShowTip", &MainUI::ShowTip)
      .Method("Clear", &MainUI::Clear)
      .Method("CheckAlreadySelected", &MainUI::CheckAlreadySelected)
      .Method("CountDownAnimalReady", &MainUI::CountDownAnimalReady)
      .Method("StartChangeFight", &MainUI::StartChangeFight)
      .Method("OnCloseUpOver", &MainUI::OnCloseUpOver)
      .Method("UI_CloseDown", &MainUI::UI_CloseDown);
}

// ------------------------------------------------------------------------------ helpers

engine::GameObject* MainUI::Child(engine::GameObject* root, std::string_view path) const {
  // A null root or a path that is not found gives null, so lookups can be chained and an absent
  // scene object is skipped by the caller.
  if (!root) return nullptr;
  engine::Transform* t = root->transform()->Find(path);
  return t ? t->gameObject() : nullptr;
}

void MainUI::SetActive(engine::GameObject* root, std::string_view path, bool active) const {
  if (engine::GameObject* go = Child(root, path)) go->SetActive(active);
}

void MainUI::SetState(engine::GameObject* go, int state) const {
  // The windows and tips are driven through this one integer parameter; an object without an
  // Animator is left as it is.
  if (auto* animator = go ? go->GetComponent<engine::Animator>() : nullptr) animator->SetInteger("state", state);
}

engine::Transform* MainUI::Slot(int i) const {
  // Slot(1) looks up "Color/1" below the own stand. An index without such a child gives null,
  // which callers have to test.
  return _selfStandTrans ? _selfStandTrans->Find("Color/" + std::to_string(i)) : nullptr;
}

engine::GameObject* MainUI::Warn() const {
  // The warning panel is looked up as a sibling of _mainUI, not held in a field, so its name and
  // place in the scene matter.
  engine::Transform* parent = _mainUI ? _mainUI->transform()->parent() : nullptr;
  engine::Transform* warn = parent ? parent->Find("Warn") : nullptr;
  return warn ? warn->gameObject() : nullptr;
}

void MainUI::ChangeColor() { ConnectionCenter::ApplyColorTheme(_images); }

// ------------------------------------------------------------------------------ lifecycle

void MainUI::Awake() { _instance = this; }

void MainUI::Start() {
  if (auto* sound = _setWin ? _setWin->GetComponentInChildren<SoundManager>(true) : nullptr) sound->ShowSoundSet();
  if (_mainUI) _mainUI->SetActive(true);
  _ready = false;
  _instance = this;
  if (ConnectionCenter* center = ConnectionCenter::Instance())
    if (engine::Animator* cover = center->GetLoadAni()) cover->SetInteger("state", 2);
  if (_ani) _ani->SetInteger("state", 1);
  ChangeColor();

  const auto& roles = SkinConfig::Instance().GetAll();
  // The caps restrict the draw to the first 12 roles and the first 6 skins of a role: with 20
  // roles the bound passed is 12, with 4 it is 4. Empty lists are skipped because there would be
  // nothing to index.
  if (!roles.empty() && _objStandPos) {
    int role = engine::Random::Range(0, std::min<int>(12, static_cast<int>(roles.size())));
    const auto& skins = roles[static_cast<size_t>(role)];
    if (!skins.empty()) {
      int skin = engine::Random::Range(0, std::min<int>(6, static_cast<int>(skins.size())));
      _showcase = ShowPerson(role, _objStandPos.get(), {0, -50, -350}, {450, 450, 450}, skins[static_cast<size_t>(skin)].uiprefab);
    }
  }
  if (!_showedOnce) {
    _showedOnce = true;
    SetActive(_mainUI.get(), "Tips1", true);
  }

  // The handlers hold a Ref and test it before use, so a call that comes after this lobby is gone
  // does nothing.
  engine::Ref<MainUI> self(this);
  LoadingUI::SetHandler(LoadingUI::Event::OnCloseUpOver, this, [self] {
    if (self) self->OnCloseUpOver();
  });
  LoadingUI::SetHandler(LoadingUI::Event::UI_CloseDown, this, [self] {
    if (self) self->UI_CloseDown();
  });
}

void MainUI::OnEnable() {
  SetActive(_roomWin.get(), "Model/Time", false);
  // Gold and name are copied into the labels here and do not follow later changes of UserInfo by
  // themselves; the gold appears both in the shop and in the lobby.
  const UserInfo& user = UserInfo::Instance();
  engine::GameObject* money = Child(_shopWin.get(), "Money/Text");
  if (auto* text = money ? money->GetComponent<engine::Text>() : nullptr) text->SetText(std::to_string(user.GOLD));
  if (_gold) _gold->SetText(std::to_string(user.GOLD));
  if (_name) _name->SetText(user.NAME);
}

void MainUI::OnDestroy() {
  // Cleared only when it still points here, so a lobby destroyed after its successor has
  // registered does not wipe out the new pointer.
  if (_instance == this) _instance = nullptr;
}

// ------------------------------------------------------------------------------ play

void MainUI::RegRoomPlayer() {
  // A live room is kept: a repeated call neither creates a second one nor restarts the countdown.
  if (Room::Instance()) return;
  ConnectionCenter* center = ConnectionCenter::Instance();
  // Parented to the ConnectionCenter when there is one, so the room does not hang below the
  // lobby's own objects. It has to exist before RoomTimers is asked for its timers.
  engine::GameObject* roomObject = engine::GameObject::Create("Room", center ? center->transform() : nullptr);
  roomObject->AddComponent<Room>();
  engine::Log::Info("RegRoomPlayer");
  // Has to run before the timer below is created: InRoom sets initSelectSkin through
  // InitSelfStand, and std::any copies the value it has at that moment.
  InRoom();
  MyTimeManager* timers = RoomTimers();
  if (timers) {
    engine::Ref<MainUI> self(this);
    int id = timers->CreateTimer(0.1f, 1, 0, std::any(initSelectSkin), [self](int, const std::any& param) {
      MainUI* ui = self.get();
      const int* slot = std::any_cast<int>(&param);
      if (!ui || !slot) return;
      engine::Transform* select = ui->Slot(*slot);
      select = select ? select->Find("select") : nullptr;
      if (!select) return;
      // Hidden and shown again: its animation starts over.
      select->gameObject()->SetActive(false);
      select->gameObject()->SetActive(true);
    });
    timers->StartTimer(id);
  }
  if (!_ready) StartReadyCountdown();
  else SetActive(_roomWin.get(), "Model/Time", false);
}

void MainUI::StartReadyCountdown() {
  SetActive(_roomWin.get(), "Model/Time", true);
  MyTimeManager* timers = RoomTimers();
  if (!timers) return;
  // A countdown still running is closed first; otherwise two timers would both decrement
  // _countDown and it would run out early.
  if (_noReadyTimeId >= 0) timers->CloseTimer(_noReadyTimeId);
  _countDown = kReadySeconds;
  engine::Ref<MainUI> self(this);
  // One tick more than kReadySeconds, because zero is shown too. With a value of 3 the ticks show
  // 3, 2, 1 and 0; the fourth lowers _countDown to -1 and makes the choice for the player.
  _noReadyTimeId = timers->CreateTimer(0, kReadySeconds + 1, 1, [self](int id, const std::any&) {
    MainUI* ui = self.get();
    if (!ui) return;
    engine::GameObject* time = ui->Child(ui->_roomWin.get(), "Model/Time");
    if (auto* show = time ? time->GetComponent<MainUITime>() : nullptr) show->ShowTime(std::max(ui->_countDown, 0));
    --ui->_countDown;
    if (ui->_countDown < 0) {
      if (MyTimeManager* t = RoomTimers()) t->CloseTimer(id);
      // Reset before the choice is sent, since that can lead to Ready, which would otherwise close
      // this timer a second time.
      ui->_noReadyTimeId = -1;
      ui->SelectSendOtherSkin();
    }
  });
  timers->StartTimer(_noReadyTimeId);
}

void MainUI::InRoom() {
  // The old model goes first, as this also runs on each skin change and two models would otherwise
  // stand in the same place. _currentPerson stays null if the new one cannot be loaded.
  if (_currentPerson) engine::Destroy(_currentPerson);
  _currentPerson = nullptr;
  const UserInfo& user = UserInfo::Instance();
  STUIdMat skin = SkinConfig::Instance().GetSkin(user.PERSON, user.SKIN);
  const engine::Template* model = skin.uiprefab.empty() ? nullptr : IOCom::Instace().LoadResource(skin.uiprefab);
  if (!model) {
    Warning("Load error " + std::to_string(user.PERSON));
  } else if (_selfStandTrans) {
    engine::GameObject* go = engine::Instantiate(*model, _selfStandTrans.get());
    if (go) {
      go->transform()->SetLocalPosition({-218, -184, -400});
      go->transform()->SetLocalScale({400, 400, 400});
      _currentPerson = go;
    }
  }
  static const std::vector<int> none;
  // A role without an owned list is treated as owning nothing, so its slots are all marked "N" and
  // cannot be chosen.
  const std::vector<int>* owned = user.GetHaveSikin(user.PERSON);
  InitSelfStand(user.PERSON, owned ? *owned : none);
  engine::GameObject* name = Child(_roomWin.get(), "Model/Name");
  if (auto* text = name ? name->GetComponent<engine::Text>() : nullptr) text->SetText(user.NAME);
}

void MainUI::InitSelfStand(int id, const std::vector<int>& haveSkind) {
  const std::vector<STUIdMat>& skins = SkinsOf(id);
  // The name of a slot's first child doubles as storage: "N" means not owned, otherwise it is the
  // skin id in decimal. Resetting all slots first removes the ids of the role shown before;
  // OnChangePrefab reads the names back.
  for (int i = 1; i <= kSlots; ++i)
    if (engine::Transform* slot = Slot(i); slot && slot->childCount() > 0) slot->GetChild(0)->gameObject()->name = "N";
  const SkinConfig& table = SkinConfig::Instance();
  for (int skin : haveSkind) {
    // The table index is turned into a slot number by adding 1, so index 0 lands in slot 1. A role
    // missing from the table gets 6 and thus asks for slot 7, one past the last.
    int pos = table.HaveItem(id) ? table.GetSkinIndex(id, skin) : kSlots;
    engine::Transform* slot = Slot(pos + 1);
    if (slot && slot->childCount() > 0) slot->GetChild(0)->gameObject()->name = std::to_string(skin);
  }
  const int inUse = UserInfo::Instance().SKIN;
  for (int i = 1; i <= kSlots; ++i) {
    engine::Transform* slot = Slot(i);
    if (!slot || slot->childCount() == 0) continue;
    engine::GameObject* first = slot->GetChild(0)->gameObject();
    bool owned = first->name != "N";
    // Null for slots beyond the role's skins: with 4 skins, slots 5 and 6 get no new picture and
    // cannot count as the skin in use.
    const STUIdMat* skin = static_cast<size_t>(i) <= skins.size() ? &skins[static_cast<size_t>(i - 1)] : nullptr;
    if (engine::Transform* color = slot->Find("Color")) {
      if (auto* image = color->gameObject()->GetComponent<engine::Image>(); image && skin)
        image->SetSprite(IOCom::Instace().LoadSprite(skin->head));
      if (auto* toggle = color->gameObject()->GetComponent<engine::Toggle>()) {
        toggle->SetEnabled(owned);
        toggle->SetInteractable(owned);
      }
    }
    if (skin && skin->id == inUse) {
      first->SetActive(true);
      // Remembered for RegRoomPlayer, which replays this slot's "select" animation. It keeps its
      // earlier value when no slot shows the skin in use.
      initSelectSkin = i;
    } else {
      first->SetActive(false);
      if (engine::Transform* select = slot->Find("select")) select->gameObject()->SetActive(false);
    }
  }
  _prefabSaveList.clear();
  for (const STUIdMat& s : skins) _prefabSaveList.push_back(s.uiprefab);
}

// ------------------------------------------------------------------------------ stands

engine::GameObject* MainUI::ShowPerson(int soleId, engine::Transform* parent, engine::Vector3 pos, engine::Vector3 scare,
                                       const std::string& path) {
  // An empty path counts as a failed load and takes the same way out: Warning, then null.
  const engine::Template* model = path.empty() ? nullptr : IOCom::Instace().LoadResource(path);
  if (!model) {
    Warning("Load error  " + std::to_string(soleId));
    return nullptr;
  }
  engine::GameObject* go = engine::Instantiate(*model, parent);
  if (!go) return nullptr;
  go->transform()->SetLocalPosition(pos);
  go->transform()->SetLocalScale(scare);
  go->transform()->SetLocalRotation(engine::Quaternion::identity());
  return go;
}

void MainUI::AddPerson(const std::string& uid, int roleId, int skinId, bool ready, const std::string& name) {
  Room* room = Room::Instance();
  if (!room) return;
  auto& dic = room->_personDic;
  int index = 0;
  // A player already in the room keeps the same stand; the old model and entry are removed and
  // rebuilt with the new role, skin and ready state.
  if (auto it = dic.find(uid); it != dic.end()) {
    index = it->second.index;
    if (it->second.obj) engine::Destroy(it->second.obj);
    dic.erase(it);
  } else {
    // A new player gets the lowest free stand: with 0, 1 and 3 taken it is 2. If all six are
    // taken, the last one, 5, is used.
    index = kStands - 1;
    for (int i = 0; i < kStands; ++i) {
      bool used = std::any_of(dic.begin(), dic.end(), [i](const auto& e) { return e.second.index == i; });
      if (!used) {
        index = i;
        break;
      }
    }
  }
  // The scene may supply fewer stands than kStands; the player is then still entered in the room,
  // just without a model.
  engine::Transform* parent = static_cast<size_t>(index) < _personStands.size() ? _personStands[static_cast<size_t>(index)].get() : nullptr;
  engine::GameObject* model = nullptr;
  const std::vector<STUIdMat>& skins = SkinsOf(roleId);
  auto skin = std::find_if(skins.begin(), skins.end(), [skinId](const STUIdMat& s) { return s.id == skinId; });
  if (skin != skins.end()) {
    if (parent) model = ShowPerson(roleId, parent, {-34, -199, -400}, {300, 300, 300}, skin->uiprefab);
  } else {
    // A skin this client does not know still takes its stand, without a model.
    engine::Log::Warning("AddPerson: role " + std::to_string(roleId) + " has no skin " + std::to_string(skinId));
  }
  if (parent)
    if (engine::Transform* placeholder = parent->Find("Image/Image")) placeholder->gameObject()->SetActive(false);
  // Stored even when model is null, so the stand counts as taken and the ready and skin checks see
  // this player.
  dic[uid] = Room::STUUIPERSONINFO(model, roleId, skinId, ready, name, index, nullptr);
  engine::Log::Info("AddPerson " + uid + " stand " + std::to_string(index) + " role " + std::to_string(roleId) + " skin " +
                    std::to_string(skinId) + (ready ? " ready" : ""));

  engine::Transform* out = static_cast<size_t>(index) < _personOutStands.size() ? _personOutStands[static_cast<size_t>(index)].get() : nullptr;
  engine::GameObject* outObj = out ? out->gameObject() : nullptr;
  SetActive(outObj, "Ready", ready);
  // Someone else being ready with our role and skin has to switch off our ready button at once.
  if (ready) CheckAlreadySelected();
  if (engine::GameObject* label = Child(outObj, "name")) {
    label->SetActive(true);
    if (auto* text = label->GetComponent<engine::Text>()) text->SetText(name);
  }
}

void MainUI::ReadyPlayer(int index) {
  if (index >= 0 && static_cast<size_t>(index) < _personOutStands.size() && _personOutStands[static_cast<size_t>(index)])
    SetActive(_personOutStands[static_cast<size_t>(index)]->gameObject(), "Ready", true);
}

void MainUI::ExitPlayer(int index) {
  // Resets just the display of the stand: ready mark and name off, placeholder picture back on.
  // The player's model and entry in the room's list are not touched here.
  engine::Log::Info("ExitPlayer stand " + std::to_string(index));
  if (index < 0) return;
  auto i = static_cast<size_t>(index);
  if (i < _personOutStands.size() && _personOutStands[i]) {
    SetActive(_personOutStands[i]->gameObject(), "Ready", false);
    SetActive(_personOutStands[i]->gameObject(), "name", false);
  }
  if (i < _personStands.size() && _personStands[i]) SetActive(_personStands[i]->gameObject(), "Image/Image", true);
}

void MainUI::CheckAlreadySelected() {
  // Once ready, the own choice is fixed and the button is left to the code that confirmed it.
  if (_ready) return;
  Room* room = Room::Instance();
  const UserInfo& user = UserInfo::Instance();
  // A skin is taken when another player is ready with the same role and the same skin. Players who
  // are still choosing block nothing, and our own entry is skipped by uid.
  bool taken = false;
  if (room)
    for (const auto& [uid, info] : room->_personDic)
      if (uid != user.UID && info.ready && info.skinid == user.SKIN && info.roleid == user.PERSON) taken = true;
  if (_readyBtn) _readyBtn->SetInteractable(!taken);
  // Logs changes only: _readyBtnOn holds the previous state, so a button that was on (true) and is
  // now taken (true) has flipped, while on and not taken has not.
  if (_readyBtnOn == taken) engine::Log::Info(std::string("ready button ") + (taken ? "off: skin taken" : "on"));
  _readyBtnOn = !taken;
}

// ------------------------------------------------------------------------------ skins

void MainUI::Highlight(int index) {
  // The previous slot is hidden before the new one is shown, so picking the same slot twice leaves
  // it highlighted. Child 0 and child 2 are switched together, and child 2 needs at least three
  // children.
  if (engine::GameObject* last = _lastSelect.get()) {
    last->SetActive(false);
    if (engine::Transform* p = last->transform()->parent(); p && p->childCount() > 2) p->GetChild(2)->gameObject()->SetActive(false);
  }
  engine::Transform* slot = Slot(index);
  if (!slot || slot->childCount() == 0) return;
  engine::GameObject* first = slot->GetChild(0)->gameObject();
  first->SetActive(true);
  if (slot->childCount() > 2) slot->GetChild(2)->gameObject()->SetActive(true);
  _lastSelect = first;
}

void MainUI::OnChangePrefab(int index) {
  // Comes before the _ready test, so the highlight moves even when the skin can no longer be
  // changed.
  Highlight(index);
  if (_ready) return;
  _chengeIndex = index;
  engine::Transform* slot = Slot(index);
  if (!slot || slot->childCount() == 0) return;
  const std::string& label = slot->GetChild(0)->gameObject()->name;
  int skin = 0;
  // The whole name has to be a number: "12" gives 12, while "N" or an empty name fails and leaves
  // the skin as it was.
  auto [p, ec] = std::from_chars(label.data(), label.data() + label.size(), skin);
  if (ec != std::errc() || p != label.data() + label.size()) return;  // "N": not owned
  UserInfo::Instance().SKIN = skin;
  UseChangedSkin();
}

void MainUI::UseChangedSkin() {
  // UserInfo must already hold the new choice, because InRoom builds the model and slots from it.
  // The ready button is checked last, against that same choice.
  InRoom();
  if (ConnectionCenter* center = ConnectionCenter::Instance()) center->SendChangeSkin(nullptr, nullptr);
  CheckAlreadySelected();
}

void MainUI::Change2Before() {
  // The highlight returns to slot 1, as the slots are about to show another role's skins.
  Highlight(1);
  if (_ready) return;
  UserInfo::Instance().SelectBeforePerson();
  UseChangedSkin();
}

void MainUI::Change2Next() {
  Highlight(1);
  if (_ready) return;
  UserInfo::Instance().SelectNextPerson();
  UseChangedSkin();
}

// Switches whether the slot pictures take touches: off once ready is confirmed, on again in
// UI_CloseDown.
void MainUI::SetSlotTouch(bool takesTouches) {
  for (int i = 1; i <= kSlots; ++i) {
    engine::Transform* slot = Slot(i);
    engine::Transform* color = slot ? slot->Find("Color") : nullptr;
    if (auto* image = color ? color->gameObject()->GetComponent<engine::Image>() : nullptr) image->raycastTarget = takesTouches;
  }
}

// ------------------------------------------------------------------------------ ready

void MainUI::Ready() {
  if (_ready) return;
  // Set before the request goes out, so a second click returns early and the skin cannot change
  // while the answer is pending.
  _ready = true;
  // The countdown has to stop here, or it would later run out and pick a skin for a player who is
  // already ready.
  if (MyTimeManager* timers = RoomTimers(); timers && _noReadyTimeId >= 0) timers->CloseTimer(_noReadyTimeId);
  _noReadyTimeId = -1;
  SetActive(_roomWin.get(), "Model/Time", false);
  ConnectionCenter* center = ConnectionCenter::Instance();
  if (!center) return;
  engine::Ref<MainUI> self(this);
  center->ClickReady([self](bool ok) {
    MainUI* ui = self.get();
    if (!ui || !ok) return;
    ui->_ready = true;
    // From here to the two arrows, this locks what could still alter the choice or leave the room;
    // UI_CloseDown undoes it.
    ui->SetSlotTouch(false);
    if (!ui->_personOutStands.empty() && ui->_personOutStands[0]) ui->SetActive(ui->_personOutStands[0]->gameObject(), "Ready", true);
    if (ui->_readyBtn) ui->_readyBtn->SetInteractable(false);
    if (ui->_backBtn) ui->_backBtn->SetInteractable(false);
    if (ui->_leftBtn) ui->_leftBtn->SetActive(false);
    if (ui->_rightBtn) ui->_rightBtn->SetActive(false);
    engine::Log::Info("Ready confirmed");
    if (TalkingDataC* analytics = TalkingDataC::Instance()) analytics->SendMissionEvent();
  });
}

void MainUI::SelectSendOtherSkin() {
  Room* room = Room::Instance();
  UserInfo& user = UserInfo::Instance();
  // Compares the skin id alone, without the role; the role that belongs to a replacement is looked
  // up from the skin with GetRoleId.
  auto takenByOther = [&](int skin) {
    if (!room) return false;
    for (const auto& [uid, info] : room->_personDic)
      if (uid != user.UID && info.ready && info.skinid == skin) return true;
    return false;
  };
  // The current skin is kept if it is free. Otherwise the first owned skin that nobody else is
  // ready with and that has a known role wins; if there is none, the choice stays unchanged and is
  // sent as it is.
  if (takenByOther(user.SKIN)) {
    if (const std::vector<int>* owned = user.GetHaveSikin(user.PERSON)) {
      for (int skin : *owned) {
        if (takenByOther(skin)) continue;
        int role = SkinConfig::Instance().GetRoleId(skin);
        if (role < 0) continue;
        user.PERSON = role;
        user.SKIN = skin;
        break;
      }
    }
  }
  engine::Log::Info("SelectSendOtherSkin " + std::to_string(user.PERSON) + "/" + std::to_string(user.SKIN));
  InRoom();
  ConnectionCenter* center = ConnectionCenter::Instance();
  if (!center) return;
  engine::Ref<MainUI> self(this);
  // The first callback goes on to Ready. The second starts the selection again, so it is judged by
  // the room's player list as it is by then.
  center->SendChangeSkin(
      [self] {
        if (self) self->Ready();
      },
      [self] {
        if (self) self->SelectSendOtherSkin();
      });
}

// ------------------------------------------------------------------------------ leaving and windows

void MainUI::Back() {
  _ready = false;
  // Marks the room for removal; it is destroyed in UI_CloseDown, not here, so the window can play
  // its closing animation first.
  _leaving = true;
  SetState(_roomWin.get(), 4);
  if (_ani) _ani->SetInteger("state", 3);
  if (ConnectionCenter* center = ConnectionCenter::Instance()) center->ExitRoom();
}

void MainUI::Clear() {
  // Leaves the room and drops the own model, but does not set _leaving or touch the windows as
  // Back does.
  if (ConnectionCenter* center = ConnectionCenter::Instance()) center->ExitRoom();
  if (_currentPerson) engine::Destroy(_currentPerson);
  _currentPerson = nullptr;
}

void MainUI::ShowRoomWin() {
  MainUI* lobby = _instance;
  if (!lobby) return;
  lobby->_roomWinShown = true;
  // Tells UI_CloseDown which window to deactivate; it is set even if the window is then not found.
  lobby->_currentWin = "Ready";
  if (lobby->_ani) lobby->_ani->SetInteger("state", 2);
  engine::GameObject* win = lobby->_roomWin.get();
  if (!win) {
    engine::Transform* t = lobby->transform()->Find("RoomWin");
    win = t ? t->gameObject() : nullptr;
  }
  if (!win) {
    engine::Log::Warning("MainUI: no RoomWin");
    return;
  }
  win->SetActive(true);
  lobby->SetState(win, 1);
  engine::Log::Info("ShowRoomWin");
}

void MainUI::CountDownAnimalReady() {
  if (_countDownObj) _countDownObj->SetActive(true);
}

// Starts the change of scene by closing the cover; the scene itself is loaded in OnCloseUpOver,
// once the cover hides the screen.
void MainUI::StartChangeFight() {
  engine::Log::Info("StartChangeFight");
  if (ConnectionCenter* center = ConnectionCenter::Instance())
    if (engine::Animator* cover = center->GetLoadAni()) cover->SetInteger("state", 1);
  SetState(_roomWin.get(), 2);
}

void MainUI::OnCloseUpOver() {
  // The cover can also close for a player who is not ready or has gone back; the lobby then stays.
  if (!_ready) return;
  // The name has to be set before "Loading" is loaded, because Load::Start reads it there.
  Load::LOADNAME("FightScene");
  engine::SceneManager::LoadScene("Loading");
}

void MainUI::UI_CloseDown() {
  SetSlotTouch(true);
  if (_readyBtn) _readyBtn->SetInteractable(true);
  _readyBtnOn = true;
  if (_backBtn) _backBtn->SetInteractable(true);
  if (_leftBtn) _leftBtn->SetActive(true);
  if (_rightBtn) _rightBtn->SetActive(true);
  if (_currentPerson) engine::Destroy(_currentPerson);
  _currentPerson = nullptr;
  Room* room = Room::Instance();
  // Runs before the room is destroyed below, since the occupied stands are known only from its
  // player list.
  if (room)
    for (const auto& [uid, info] : room->_personDic) {
      auto i = static_cast<size_t>(info.index);
      if (i < _personStands.size() && _personStands[i]) SetActive(_personStands[i]->gameObject(), "Image/Image", true);
    }
  for (auto& out : _personOutStands) {
    if (!out) continue;
    SetActive(out->gameObject(), "name", false);
    SetActive(out->gameObject(), "Ready", false);
  }
  // Deactivates the window that was opened last; an empty _currentWin, as at a lobby start, hides
  // nothing.
  if (_currentWin == "Ready" && _roomWin) _roomWin->SetActive(false);
  else if (_currentWin == "Shop" && _shopWin) _shopWin->SetActive(false);
  _currentWin.clear();
  // Only a room that was left or whose match is over closes: a lobby starting beside a live
  // room (the cover opens at every lobby start) must not take it down.
  if (room && (_leaving || room->ROOMEND())) {
    // Reset so that a later room is not taken down by the next call.
    _leaving = false;
    engine::Log::Info("UI_CloseDown: room closed");
    engine::Destroy(room->gameObject());
  }
}

// ------------------------------------------------------------------------------ panels

void MainUI::ShowShop() {
  engine::Log::Info("ShowShop");
  // Opens the warning panel, not the shop window; the share and friend buttons end up here as
  // well. OpenShopWin opens the shop.
  if (engine::GameObject* warn = Warn()) {
    SetState(warn, 0);
    warn->SetActive(true);
  }
}
void MainUI::OnClickShare() { ShowShop(); }
void MainUI::OnClickFriend() { ShowShop(); }
void MainUI::OnCloseWarn() { SetState(Warn(), 1); }

void MainUI::OpenShopWin() {
  // The shop stays shut while a room exists, so _currentWin is not changed from "Ready" to "Shop"
  // with the room window open.
  if (!_shopWin || Room::Instance()) return;
  _currentWin = "Shop";
  if (_ani) _ani->SetInteger("state", 2);
  _shopWin->SetActive(true);
  SetState(_shopWin.get(), 1);
}

void MainUI::HideShop() {
  // Starts the closing animations; the window stays active until UI_CloseDown hides it.
  SetState(_shopWin.get(), 4);
  if (_ani) _ani->SetInteger("state", 3);
}

void MainUI::ShowSet() {
  engine::Log::Info("ShowSet");
  if (!_setWin) return;
  if (auto* rect = _setWin->GetComponent<engine::RectTransform>()) rect->SetAnchoredPosition({0, 0});
  // Read after the anchored position is set, so the centred x and y are kept and just z is
  // replaced.
  engine::Vector3 p = _setWin->transform()->localPosition();
  _setWin->transform()->SetLocalPosition({p.x, p.y, -1000});
  _setWin->SetActive(true);
  SetState(_setWin.get(), 0);
}

void MainUI::HideSet() { SetState(_setWin.get(), 1); }

void MainUI::ShowTip() { SetActive(_mainUI.get(), "Tips", true); }

void MainUI::OnClickNotice() {
  // The notice takes the first-run tip's place instead of opening over it.
  SetActive(_mainUI.get(), "Tips1", false);
  ShowTip();
  SetState(Child(_mainUI.get(), "Tips"), 0);
}

// Changes the animator state alone and leaves the panel active; OnClickNotice sets the state back
// to 0 to show it again.
void MainUI::CloseTip() { SetState(Child(_mainUI.get(), "Tips"), 1); }
void MainUI::CloseTip1() { SetState(Child(_mainUI.get(), "Tips1"), 1); }
