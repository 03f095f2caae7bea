#pragma once
// The head-up display of the fight scene: the game-type banner, the 3-2-1-0 countdown, the match
// clock, the two item slots, the blindness overlay, the reversed-controls panel, the camera
// shake, the colour theme of its pictures, the end screen, the screen-edge markers of off-screen
// characters and the time rounds (progress bars) over characters. It reads match state and
// never changes it, apart from crediting the local player's end gold to the account.
//
// Canvas units: the HUD works on the 2730 x 1536 reference canvas; whatever must not be seen is
// parked at x = 6666.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/UI.h"
#include "match/Logic.h"

namespace engine {
class Camera;
}  // namespace engine
class Person;
class RankingList;

class FightUI : public engine::Component {
 public:
  /// One time round: a bar over a character that fills in `max` seconds.
  struct STUINFO {
    engine::Ref<engine::GameObject> obj;  ///< the character's scene object
    float max = 1;                        ///< seconds the bar takes to fill
    bool stop = false;
    engine::Ref<engine::Slider> slider;   ///< the bar, a child of the HUD
    std::string param;                    ///< the uid handed to the callback
    std::function<void(const std::string&)> callback;  ///< may be empty
    float leavetime = 0;                  ///< game-clock seconds of the last start or stop
  };

  /// Reference size of the HUD canvas.
  static constexpr float kCanvasWidth = 2730;
  static constexpr float kCanvasHeight = 1536;
  /// Canvas x where hidden markers and bars are parked.
  static constexpr float kPark = 6666;
  /// Horizontal model offsets of the end screen: row n - 1 for n players, column = slot.
  static constexpr int _fixPos[6][6] = {{0, 0, 0, 0, 0, 0},       {5, -5, 0, 0, 0, 0},
                                        {25, 0, -25, 0, 0, 0},    {35, 5, -5, -35, 0, 0},
                                        {55, 20, 0, -20, -55, 0}, {60, 30, 5, -5, -30, -60}};

  /// The live HUD of the fight scene, null outside it.
  static FightUI* Instance() { return _instance; }

  /// The fight camera (wired).
  engine::Camera* CAMERA() const;
  /// Seconds of match played: the clock's total minus the time left.
  int TIMEUSED() const { return _timeTotle - std::max(_time, 0); }  // the 00:00 firing leaves _time at -1

  /// Shows the banner of the room type ("CashFish" in a whale room, "Ghost" in a ghost room) for 4 s.
  void ShowGameType();
  /// Shows countdown number `num` (0..3) over the ranking list for 1 s.
  void ShowNum(int num);
  /// Shows the match panels, computes the marker corners and draws the ranking list first.
  void InitShow();
  /// Starts the clock at `second`: it shows second, second - 1, ... 1, one value per second.
  void InitTime(int second);
  /// Draws `second` as 0M:SS in green (> 90), yellow (> 30) or red.
  void ShowTime(int second);
  /// Fills slot `index` (1, anything else = 2) with the icon sprite `res` and `itemNum` uses.
  void InitSkillBtn(int index, const std::string& res, int itemNum);
  /// Counts one use off slot `index`; false (and the slot emptied) when none are left.
  bool UseSkill(int index);
  /// Hides the count groups of slot `index` and shows or hides its icon.
  void InitSkillBtn(int index, bool show);
  /// InitSkillBtn(index, show) for both slots.
  void ActiveSkillBtn(bool show);
  /// Opens (true) or starts closing (false) the blindness overlay.
  void ShowBlind(bool show);
  /// The overlay's closing animation has ended: deactivates it.
  void HideBliend();
  /// Shows the reversed-controls panel (true: start or refresh) or fades it out (false).
  void ShowMoveBack(bool showit);
  /// Starts (or restarts) a 12-frame camera shake.
  void Jump();
  /// Forwarded to the ranking list: adds gold (may be negative).
  void SetPlayerInfo(const std::string& uid, int gold);
  /// Forwarded to the ranking list: the server's gold total.
  void SetPlayerInfoTotal(const std::string& uid, int gold);
  /// Forwarded to the ranking list: marks the ghost.
  void SetGhost(const std::string& uid);
  /// Forwarded to the ranking list: removes the player.
  void DelPlayerHead(const std::string& uid);
  /// Shows the end screen for the sorted ranking `info` (six records at most are shown),
  /// credits the local player's gold once and calls `endfun` 3 s later.
  void ShowEnd(const std::vector<Logic::STUPlayerInfo>& info, std::function<void()> endfun);
  /// Starts or restarts the round over `obj`; returns its index in `_sliderList`.
  int ShowTimeRound(engine::GameObject* obj, float max, const std::string& uid,
                    std::function<void(const std::string&)> callback);
  /// Freezes the round over `obj`; it disappears one second later.
  void StopTimeRound(engine::GameObject* obj);
  /// Removes the round over `obj` at once.
  void RemoveTimeRound(engine::GameObject* obj);
  /// Removes every marker and time round and clears the ranking list's drawing state.
  void Clear();

  /// Gives `person` a screen-edge marker unless it has one.
  void OnInvisible(Person* person);
  /// Removes the marker of `person`, if any.
  void OnVisible(Person* person);
  /// Whether segment p1-p2 crosses segment q1-q2 (x and y only; touching boxes do not cross).
  static bool LineCrossXY(engine::Vector3 v3Line1B, engine::Vector3 v3Line1E, engine::Vector3 v3Line2B,
                          engine::Vector3 v3Line2E);
  /// Where the line through a and b meets the line through c and d (x and y; z 0).
  static engine::Vector3 Intersection(engine::Vector3 a, engine::Vector3 b, engine::Vector3 c, engine::Vector3 d);

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<FightUI>& t);

  // ---- scene wiring
  engine::Ref<engine::Camera> _camera;
  engine::Ref<RankingList> _rl;
  engine::Ref<engine::GameObject> _skillBtn1, _skillBtn2;
  engine::Ref<engine::Image> _skillsp1, _skillsp2;
  std::vector<engine::Ref<engine::Image>> _timeImage;  ///< leading digit, minutes, tens, seconds, separator
  std::vector<std::string> _numG, _numY, _numR;        ///< sprite names: digits 0..9, then the separator
  std::vector<engine::TemplateRef> _numShow;           ///< countdown numbers 0..3
  engine::Ref<engine::GameObject> _bliendWin;
  engine::Ref<engine::GameObject> _panelMovebcak;
  int _panelCalls = 0;  ///< shows and hides of the reversed-controls panel, so a stale close is ignored
  std::vector<engine::Ref<engine::Image>> _images;     ///< pictures that follow the colour theme
  engine::Ref<engine::GameObject> _cameraWin, _endPage;
  engine::TemplateRef _ghostBase, _peopleBase, _sliderBase;

  // ---- item slots and clock
  int _itemHave1 = 0, _itemHave2 = 0;
  int _itemHaveMax1 = 0, _itemHaveMax2 = 0;
  int _timeTotle = 0;
  int _time = 0;

  // ---- reversed-controls panel and shake
  std::vector<engine::Vector3> _posList;
  bool _showRebound = false, _reboundstart = false, _reboundend = false;
  float _reboundAlpha = 0;
  int _frame = 0;
  engine::Color _color{21 / 255.f, 9 / 255.f, 57 / 255.f, 1};
  engine::Color _color1{9 / 255.f, 33 / 255.f, 57 / 255.f, 1};
  engine::Color _color2{33 / 255.f, 9 / 255.f, 57 / 255.f, 1};
  engine::Color _colorCurrent = _color;
  bool _jump = false;
  int _jumpFrame = 0;

  // ---- markers and time rounds
  struct Marker {
    engine::Ref<Person> person;
    engine::Ref<engine::RectTransform> mark;
  };
  std::vector<Marker> _sighDic;
  engine::Vector3 _pld, _plu, _prd, _pru;
  engine::Vector3 _pldCheck, _pluCheck, _prdCheck, _pruCheck;
  float _checkPosTime = 0.5f;
  float _currentTime = 0;
  int _fixedNum = 0;
  std::vector<STUINFO> _sliderList;
  std::vector<STUINFO> _delList;

 private:
  static constexpr float kBannerSeconds = 4;
  static constexpr int kGreenAbove = 90;   ///< clock seconds above which it is green
  static constexpr int kYellowAbove = 30;  ///< ... yellow; red at 30 and below
  static constexpr int kSeparator = 10;    ///< sprite set element of the separator
  static constexpr float kPanelCloseSeconds = 1.5f;
  static constexpr float kFadeStep = 0.05f;  ///< frame opacity change per frame
  static constexpr int kJumpFrames = 11;
  static constexpr float kJumpStep = 0.1f;   ///< world units per shake frame
  static constexpr float kEndSeconds = 3;
  static constexpr float kModelScale = 230;
  static constexpr float kHeadRaise = 2;     ///< world units above a character's feet for markers and bars

  /// The wired ranking list, or the live one.
  RankingList* List() const;
  /// Runs `fn` on this HUD after `seconds` of the room's timer service (dropped once it is gone).
  void After(float seconds, std::function<void(FightUI&)> fn);
  engine::GameObject* SlotIcon(int index) const;
  engine::Transform* SlotParent(int index) const;
  engine::Button* SlotButton(int index) const;
  void UpdateJump();
  /// Moves the camera by `own` in its own space.
  void MoveCamera(engine::Vector3 own);
  void UpdateRebound();
  void UpdateTimeRounds();
  /// Places the markers every second frame; false when a marker's character is back on screen,
  /// which ends this frame's HUD work.
  bool UpdateMarkers();
  /// The visibility check of the other characters (twice a second).
  void CheckVisibility();
  void InitCorners();
  void ClearMarkers();
  /// Screen pixels of `world` relative to the screen centre.
  engine::Vector3 FromCentre(engine::Vector3 world) const;

  static FightUI* _instance;
  bool _destroying = false;
  bool _goldCredited = false;
  engine::Vector3 _jumpOffset;  ///< camera-space offset the running shake has applied
};
