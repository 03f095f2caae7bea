/*
 * Runs the fight HUD's banner, countdown, clock, item slots, blindness overlay, reversed-controls
 * panel and camera shake, and passes ranking changes on to the ranking list. Calls from outside
 * change the state at once, and later steps go through After, which hands them to the timer
 * service and returns to this HUD only if it still exists. Update then advances the running
 * effects frame by frame. Start has to run before the panel is first shown, because it records the
 * resting places that ShowMoveBack scatters the panel's children around.
 */
#include "match/hud/FightUI.h"

#include "engine/Animator.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Template.h"
#include "fx/ColorCycle.h"
#include "match/MyTimeManager.h"
#include "resources/IOCom.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"
#include "ui/RankingList.h"
#include "ui/SoundCom.h"

using engine::GameObject;
using engine::Transform;

// Set in Awake and cleared in OnDestroy, so it can be null before and after the scene's life.
FightUI* FightUI::_instance = nullptr;

// The strings are separate from the C++ names: renaming a member here does not rename what is
// looked up by string.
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

namespace {

// Names of the child groups under a slot's button, one per item count. A slot filled with another
// count, such as 2, finds no group and shows no count.
constexpr const char* kCountGroups[] = {"1", "3", "5", "10"};
// The children are named "1" to "6" and open in pairs: 1 and 2, 3 and 4, 5 and 6.
constexpr int kPanelChildren = 6;
constexpr float kPanelJitter = 75;  // canvas units

// Accepts null, so the result of a Find can be passed in directly and a child absent from the
// scene is skipped.
void SetActive(Transform* t, bool on) {
  if (t) t->gameObject()->SetActive(on);
}

void SetState(Transform* t, int state) {
  if (!t) return;
  if (auto* animator = t->gameObject()->GetComponent<engine::Animator>()) animator->SetInteger("state", state);
}

Transform* FirstChild(Transform* t) { return t && t->childCount() > 0 ? t->GetChild(0) : nullptr; }

}  // namespace

engine::Camera* FightUI::CAMERA() const { return _camera.get(); }

RankingList* FightUI::List() const { return _rl ? _rl.get() : RankingList::Instance(); }

// The timer fires once after the delay. Without a timer service fn never runs, so nothing that
// must happen should depend on it alone.
void FightUI::After(float seconds, std::function<void(FightUI&)> fn) {
  MyTimeManager* timers = MyTimeManager::Instance();
  if (!timers) {
    engine::Log::Warning("FightUI: no timer service; a delayed HUD step is dropped");
    return;
  }
  engine::Ref<FightUI> self(this);
  // The HUD is looked up again when the timer fires, not when it is set; a step that comes due
  // after the HUD is gone does nothing.
  timers->StartTimer(timers->CreateTimer(seconds, 1, 0, [self, fn = std::move(fn)](int, const std::any&) {
    if (FightUI* hud = self.get()) fn(*hud);
  }));
}

// ------------------------------------------------------------------ lifecycle

void FightUI::Awake() { _instance = this; }

void FightUI::Start() {
  if (ConnectionCenter* center = ConnectionCenter::Instance())
    if (engine::Animator* cover = center->GetLoadAni()) cover->SetInteger("state", 2);
  if (!_camera) _camera = engine::Camera::main();
  _posList.clear();
  if (GameObject* panel = _panelMovebcak.get())
    for (int i = 1; i <= kPanelChildren; ++i) {
      Transform* child = panel->transform()->Find(std::to_string(i));
      // A child that is not found still takes a zero entry, so that child i stays at index i - 1.
      _posList.push_back(child ? child->localPosition() : engine::Vector3{});
    }
  ConnectionCenter::ApplyColorTheme(_images);
  // The slot buttons use the local character's items through the match controller.
  for (int slot : {1, 2})
    if (engine::Button* button = SlotButton(slot))
      button->onClick.AddListener([slot](const engine::MethodArg&) {
        if (Logic* logic = Logic::Instance()) slot == 1 ? logic->UseSkill1() : logic->UseSkill2();
      });
}

void FightUI::Update() {
  UpdateJump();
  UpdateTimeRounds();
  // A false result ends the frame here, so the panel's frame fade pauses for that frame.
  if (!UpdateMarkers()) return;
  if (_showRebound) UpdateRebound();
}

void FightUI::OnDestroy() {
  _destroying = true;
  // Another HUD may have taken over the pointer in its Awake; only the current owner clears it.
  if (_instance == this) _instance = nullptr;
}

// ------------------------------------------------------------------ banner, countdown, clock

void FightUI::ShowGameType() {
  Room* room = Room::Instance();
  if (!room) return;
  // Any room type other than whale gets the "Ghost" banner.
  Transform* banner = transform()->Find(room->_roomType == ERoomType::whale ? "CashFish" : "Ghost");
  if (!banner) return;
  banner->gameObject()->SetActive(true);
  engine::Ref<GameObject> shown(banner->gameObject());
  // The banner is destroyed rather than hidden, so it can be shown only once for each HUD.
  After(kBannerSeconds, [shown](FightUI&) {
    if (shown) engine::Destroy(shown.get());
  });
}

void FightUI::ShowNum(int num) {
  if (num < 0 || num >= static_cast<int>(_numShow.size())) return;
  RankingList* list = List();
  // The number becomes a sibling of the ranking list, or a child of the HUD when there is no list
  // or it has no parent.
  Transform* parent = list && list->transform()->parent() ? list->transform()->parent() : transform();
  GameObject* shown = engine::Instantiate(_numShow[num], parent);
  if (!shown) {
    engine::Log::Error("FightUI: countdown number " + std::to_string(num) + " cannot be loaded");
    return;
  }
  shown->transform()->SetLocalPosition({});
  if (auto* rect = shown->GetComponent<engine::RectTransform>()) rect->SetAnchoredPosition({});
  // One clip holds the whole count: a tick a second from the first number, and the go.
  if (num == static_cast<int>(_numShow.size()) - 1) SoundCom::PlayEffect("Countdown");
  engine::Ref<GameObject> ref(shown);
  After(1, [ref](FightUI&) {
    if (ref) engine::Destroy(ref.get());
  });
}

void FightUI::InitShow() {
  for (auto& image : _timeImage)
    if (image) image->gameObject()->SetActive(true);
  for (const char* name : {"Ranking List", "War_ItemBtn1", "War_ItemBtn2", "Out", "Panel", "GameTime", "Time"})
    SetActive(transform()->Find(name), true);
  InitCorners();
  if (RankingList* list = List()) list->Init();
}

void FightUI::InitTime(int second) {
  // The total stays fixed while _time counts down, and TIMEUSED is their difference. With 90 the
  // timer fires 91 times, draws 90 down to 0 and leaves _time at -1.
  _timeTotle = _time = second;
  MyTimeManager* timers = MyTimeManager::Instance();
  if (!timers || second <= 0) return;
  engine::Ref<FightUI> self(this);
  // One firing more than the seconds, so the clock comes down to 00:00 as the match ends.
  timers->StartTimer(timers->CreateTimer(0, second + 1, 1, [self](int, const std::any&) {
    if (FightUI* hud = self.get()) {
      hud->ShowTime(hud->_time);
      --hud->_time;
    }
  }));
}

// 75 is drawn in yellow as 0, 1, 1, 5, that is 01:15. The minutes have a single digit, so values
// must stay below 600: at 600 the minutes would select element 10, the separator.
void FightUI::ShowTime(int second) {
  const std::vector<std::string>& set = second > kGreenAbove ? _numG : second > kYellowAbove ? _numY : _numR;
  auto draw = [&](int image, int element) {
    if (image >= static_cast<int>(_timeImage.size()) || element < 0 || element >= static_cast<int>(set.size())) return;
    if (engine::Image* img = _timeImage[image].get()) img->SetSpriteName(set[element]);
  };
  draw(0, 0);
  draw(1, second / 60);
  draw(2, second % 60 / 10);
  draw(3, second % 10);
  // The separator is redrawn only where the colour changes: 90 is the first yellow second and 30
  // the first red one.
  if (second == kGreenAbove || second == kYellowAbove) draw(4, kSeparator);
}

// ------------------------------------------------------------------ item slots

GameObject* FightUI::SlotIcon(int index) const { return (index == 1 ? _skillBtn1 : _skillBtn2).get(); }

Transform* FightUI::SlotParent(int index) const {
  GameObject* icon = SlotIcon(index);
  return icon ? icon->transform()->parent() : nullptr;
}

engine::Button* FightUI::SlotButton(int index) const {
  Transform* parent = SlotParent(index);
  return parent ? parent->gameObject()->GetComponent<engine::Button>() : nullptr;
}

void FightUI::InitSkillBtn(int index, const std::string& res, int itemNum) {
  const bool first = index == 1;
  if (engine::Button* button = SlotButton(index)) button->SetEnabled(true);
  if (GameObject* icon = SlotIcon(index)) icon->SetActive(true);
  if (engine::Image* image = (first ? _skillsp1 : _skillsp2).get()) {
    const engine::Sprite* sprite = IOCom::Instace().LoadSprite(res);
    if (!sprite) engine::Log::Warning("FightUI: no item icon " + res);
    image->SetSprite(sprite);
  }
  (first ? _itemHave1 : _itemHave2) = itemNum;
  (first ? _itemHaveMax1 : _itemHaveMax2) = itemNum;
  Transform* group = SlotParent(index) ? SlotParent(index)->Find(std::to_string(itemNum)) : nullptr;
  SetActive(group, true);
  // UseSkill hides the group's children one by one, so a refill has to show them all again. A
  // count of 1 has no such children; its group is the mark itself.
  if (group && itemNum >= 2)
    for (int i = 0; i < group->childCount(); ++i) SetActive(group->GetChild(i), true);
}

// The last use also returns false, although it was counted, so false means the slot is empty now
// and not that the use was refused.
bool FightUI::UseSkill(int index) {
  const bool first = index == 1;
  int& have = first ? _itemHave1 : _itemHave2;
  const int max = first ? _itemHaveMax1 : _itemHaveMax2;
  if (have <= 0) return false;
  --have;
  // Marks are named by maximum and remaining uses, counted from zero. With 3 items the first use
  // hides "3/2", the next "3/1" and the last "3/0".
  if (Transform* parent = SlotParent(index))
    SetActive(parent->Find(max == 1 ? std::string("1") : std::to_string(max) + "/" + std::to_string(have)), false);
  if (have > 0) return true;
  if (engine::Button* button = SlotButton(index)) button->SetEnabled(false);
  InitSkillBtn(index, false);
  return false;
}

// Changes only what is displayed; the remaining uses are kept. Passing true shows the icon but
// still hides the count groups.
void FightUI::InitSkillBtn(int index, bool show) {
  if (Transform* parent = SlotParent(index))
    for (const char* group : kCountGroups) SetActive(parent->Find(group), false);
  if (GameObject* icon = SlotIcon(index)) icon->SetActive(show);
}

void FightUI::ActiveSkillBtn(bool show) {
  InitSkillBtn(1, show);
  InitSkillBtn(2, show);
}

// ------------------------------------------------------------------ overlays and shake

void FightUI::ShowBlind(bool show) {
  GameObject* win = _bliendWin.get();
  if (!win) return;
  if (show) win->SetActive(true);
  // Closing only starts the animation and leaves the window active, because an inactive object
  // would not play it. HideBliend deactivates the window at the end.
  SetState(FirstChild(win->transform()), show ? 0 : 1);
}

void FightUI::HideBliend() {
  if (GameObject* win = _bliendWin.get()) win->SetActive(false);
}

void FightUI::ShowMoveBack(bool showit) {
  GameObject* panel = _panelMovebcak.get();
  if (!panel) return;
  auto child = [&](int i) { return panel->transform()->Find(std::to_string(i)); };
  // Each show or hide outdates the close timer of an earlier hide.
  const int call = ++_panelCalls;
  if (!showit) {
    for (int i = 1; i <= kPanelChildren; ++i) SetState(FirstChild(child(i)), 1);
    // UpdateRebound tests _reboundstart first, so a fade-in still running must be stopped for the
    // fade-out to begin.
    _reboundstart = false;
    _reboundend = true;
    // The panel stays active for this time so that the closing animations and the frame's fade can
    // be seen.
    After(kPanelCloseSeconds, [call](FightUI& hud) {
      if (hud._panelCalls != call) return;
      hud._showRebound = false;
      if (GameObject* p = hud._panelMovebcak.get()) p->SetActive(false);
    });
    return;
  }
  // A panel still on screen (shown, or fading out) opens its pairs again where they are; a
  // hidden one pops its pairs up afresh.
  const bool onScreen = panel->activeSelf();
  for (int i = 1; i <= kPanelChildren; ++i) {
    Transform* c = child(i);
    if (!c) continue;
    if (!onScreen) {
      // Scattering starts from the recorded resting place, not the current one, so repeated shows
      // do not add up.
      engine::Vector3 home = i - 1 < static_cast<int>(_posList.size()) ? _posList[i - 1] : engine::Vector3{};
      c->SetLocalPosition(home + engine::Vector3{engine::Random::Range(-kPanelJitter, kPanelJitter),
                                                 engine::Random::Range(-kPanelJitter, kPanelJitter), 0});
      c->gameObject()->SetActive(false);
    }
    SetState(FirstChild(c), 0);
  }
  panel->SetActive(true);
  const float pairs[3][2] = {{0, 0.6f}, {0.5f, 1.5f}, {1, 1.5f}};
  for (int pair = 0; !onScreen && pair < 3; ++pair) {
    // Pair 1 gives children 3 and 4, which appear together 0.5 to 1.5 seconds after the show.
    const int first = pair * 2 + 1;
    After(engine::Random::Range(pairs[pair][0], pairs[pair][1]), [first](FightUI& hud) {
      if (GameObject* p = hud._panelMovebcak.get())
        for (int i : {first, first + 1}) SetActive(p->transform()->Find(std::to_string(i)), true);
    });
  }
  _showRebound = true;
  _reboundstart = true;
}

void FightUI::UpdateRebound() {
  if (_reboundstart) {
    // At 0.05 per frame a full fade takes about twenty frames, so its duration depends on the
    // frame rate.
    _reboundAlpha += kFadeStep;
    if (_reboundAlpha > 1) _reboundAlpha = 1, _reboundstart = false;
  } else if (_reboundend) {
    _reboundAlpha -= kFadeStep;
    if (_reboundAlpha < 0) _reboundAlpha = 0, _reboundend = false;
  }
  _colorCurrent = fx::CycleColor(_frame, _color, _color1, _color2, _colorCurrent);
  GameObject* panel = _panelMovebcak.get();
  Transform* frame = panel ? panel->transform()->Find("Frame") : nullptr;
  if (auto* image = frame ? frame->gameObject()->GetComponent<engine::Image>() : nullptr)
    image->color = {_colorCurrent.r, _colorCurrent.g, _colorCurrent.b, _reboundAlpha};
}

void FightUI::Jump() {
  // A restart begins at the camera's place before the interrupted shake, so shakes never drift it.
  if (_jump) MoveCamera(-_jumpOffset);
  _jumpOffset = {};
  _jump = true;
  _jumpFrame = kJumpFrames;
}

void FightUI::UpdateJump() {
  if (!_jump) return;
  // Counting down first gives the values 10 to -1, twelve steps: six of +0.1 and six of -0.1, so a
  // complete shake ends where it began.
  --_jumpFrame;
  // The test is for not 0 rather than 1, because -1 % 2 is -1 in C++; the last step would
  // otherwise go the wrong way and leave the camera displaced.
  const float d = _jumpFrame % 2 != 0 ? -kJumpStep : kJumpStep;
  MoveCamera({d, d, 0});
  // Kept in camera space, like the step itself, so Jump can undo a half-finished shake through
  // MoveCamera.
  _jumpOffset += {d, d, 0};
  if (_jumpFrame < 0) _jump = false;
}

void FightUI::MoveCamera(engine::Vector3 own) {
  if (engine::Camera* cam = CAMERA()) {
    Transform* t = cam->transform();
    // The offset is turned into world space by the camera's present rotation, so undoing a step is
    // exact only while that rotation is unchanged.
    t->SetPosition(t->position() + t->TransformDirection(own));
  }
}

// ------------------------------------------------------------------ ranking list

void FightUI::SetPlayerInfo(const std::string& uid, int gold) {
  if (RankingList* list = List()) list->SetPlayerInfo(uid, gold);
}
void FightUI::SetPlayerInfoTotal(const std::string& uid, int gold) {
  if (RankingList* list = List()) list->SetPlayerInfoTotal(uid, gold);
}
void FightUI::SetGhost(const std::string& uid) {
  if (RankingList* list = List()) list->SetGhost(uid);
}
void FightUI::DelPlayerHead(const std::string& uid) {
  if (RankingList* list = List()) list->DelPlayer(uid);
}

void FightUI::Clear() {
  ClearMarkers();
  if (RankingList* list = List()) list->Clear();
}
