#pragma once
// The lobby screen: name and gold, the entrance to a room, the room window with six player
// stands, the own stand with six skin slots and the role arrows, the ready button with its
// 30-second countdown, the settings window, tips and notice panels. It owns no server state: it
// reads the account, the skin table and the room's records and sends skin changes, readiness
// and leaving through the session controller.
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/UI.h"

class Room;

class MainUI : public engine::Component {
 public:
  /// Seconds of the ready countdown; at its end a free skin is chosen and the player readies.
  static constexpr int kReadySeconds = 30;

  /// The live lobby, null outside the lobby scene.
  static MainUI* Instance() { return _instance; }

  /// Opens the room window of the live lobby; nothing without a lobby.
  static void ShowRoomWin();
  /// Places the model at `path` under `parent`; null (with the "Load error  " warning) when the
  /// resource is missing. The model is owned by the scene.
  static engine::GameObject* ShowPerson(int soleId, engine::Transform* parent, engine::Vector3 pos, engine::Vector3 scare,
                                        const std::string& path);

  // Bound to controls and animation events of the scene.
  void RegRoomPlayer();
  void Ready();
  void Back();
  void Change2Before();
  void Change2Next();
  void OnChangePrefab(int index);
  void ShowShop();
  void HideShop();
  /// Opens the shop window (scene wiring of the shop's entrance).
  void OpenShopWin();
  void ShowSet();
  void HideSet();
  void OnClickShare();
  void OnClickFriend();
  void OnClickNotice();
  void OnCloseWarn();
  void CloseTip();
  void CloseTip1();
  void ShowTip();
  void Clear();

  // Called by the room, the session and the loading cover.
  void AddPerson(const std::string& uid, int roleId, int skinId, bool ready, const std::string& name);
  void ReadyPlayer(int index);
  void ExitPlayer(int index);
  /// The ready button is interactable exactly when no other ready player uses the own role and skin.
  void CheckAlreadySelected();
  void CountDownAnimalReady();
  void StartChangeFight();
  void OnCloseUpOver();
  void UI_CloseDown();
  /// The own model on the own stand; owned by the scene.
  engine::GameObject* GetCurrentObj() const { return _currentPerson.get(); }

  void InRoom();
  void InitSelfStand(int id, const std::vector<int>& haveSkind);
  void SelectSendOtherSkin();

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<MainUI>& t);

  // Scene wiring.
  engine::Ref<engine::GameObject> _shopWin, _setWin, _roomWin, _mainUI;
  engine::Ref<engine::Button> _readyBtn, _backBtn;
  engine::Ref<engine::GameObject> _leftBtn, _rightBtn;
  std::vector<engine::Ref<engine::Transform>> _personStands;     ///< six stands, placeholder "Image/Image"
  std::vector<engine::Ref<engine::Transform>> _personOutStands;  ///< six stands, "Ready" and "name"
  engine::Ref<engine::Transform> _selfStandTrans;                ///< own stand, slots "Color/1".."Color/6"
  engine::Ref<engine::GameObject> _countDownObj;
  engine::Ref<engine::Text> _name, _gold;
  engine::Ref<engine::Animator> _ani;
  engine::Ref<engine::Transform> _objStandPos;
  std::vector<engine::Ref<engine::Image>> _images;

  /// The first-run tip was shown in this run of the program.
  static bool _showedOnce;
  engine::Ref<engine::GameObject> _currentPerson;
  std::string _currentWin;
  int _noReadyTimeId = -1;
  int initSelectSkin = -1;
  std::vector<std::string> _prefabSaveList;
  int _chengeIndex = -1;
  engine::Ref<engine::GameObject> _lastSelect;
  bool _ready = false;
  /// The room window has been opened since the lobby was created.
  bool _roomWinShown = false;
  /// The showcase model of the main screen.
  engine::Ref<engine::GameObject> _showcase;

 private:
  /// After the own role or skin changed: redraw the own stand, tell the server, recheck ready.
  void UseChangedSkin();
  engine::Transform* Slot(int i) const;
  engine::GameObject* Child(engine::GameObject* root, std::string_view path) const;
  void SetActive(engine::GameObject* root, std::string_view path, bool active) const;
  void SetState(engine::GameObject* go, int state) const;
  void Highlight(int index);
  void SetSlotTouch(bool takesTouches);
  void ChangeColor();
  void StartReadyCountdown();
  engine::GameObject* Warn() const;

  int _countDown = kReadySeconds;
  bool _leaving = false;  ///< Back was pressed: the closing of the window ends the room
  bool _readyBtnOn = true;
  static MainUI* _instance;
};
