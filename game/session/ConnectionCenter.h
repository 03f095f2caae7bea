#pragma once
// The session controller: lives on the session canvas of the first scene for the whole run,
// logs in (gate, connector, city), pumps the protocol client once per frame, dispatches server
// pushes by route, checks every response's code and offers the game's server requests.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"
#include "engine/JsonFwd.h"

namespace tb::pomelo {
class Client;
struct Message;
}  // namespace tb::pomelo

namespace engine {
class Animator;
class Image;
template <class T>
class TypeBuilder;
}  // namespace engine

/// Called with (passed the code check, the response's "count" or 0, type, uidother, itemId, posId).
using DelegateMethod = std::function<void(bool b1, int i2, int i3, int i4, int i5, int i6)>;

/// One logicEvent request waiting for its response.
struct STUTEMPINFO {
  int type = 0;
  int uidother = 0;
  int itemId = 0;
  int posId = 0;
  DelegateMethod callback;
  STUTEMPINFO(int i1, int i2, int i3, int i4, DelegateMethod fun)
      : type(i1), uidother(i2), itemId(i3), posId(i4), callback(std::move(fun)) {}
};

class ConnectionCenter : public engine::Component {
 public:
  using Message = tb::pomelo::Message;
  /// Receives a push message; registered per route.
  using PushHandler = std::function<void(const Message&)>;
  /// Makes the protocol client of a start-up (tests hand out clients over a scripted transport).
  using ClientFactory = std::function<std::unique_ptr<tb::pomelo::Client>()>;

  /// The live controller, null before the first scene and after it is destroyed.
  static ConnectionCenter* Instance() { return _instance; }
  /// The protocol client of the live controller; owned here, replaced by every start-up.
  static tb::pomelo::Client* Connection() { return _connection.get(); }
  /// Empty restores the TCP client.
  static void SetClientFactory(ClientFactory factory);

  // ---- session (log-in, warnings, screen)

  /// True when the response's "code" reads "200"; otherwise shows or handles the error and answers false.
  bool CheckCodeError(const Message& message);
  /// Shows `info` in the warning panel and logs it as an error.
  void Logout(const std::string& info);
  /// Closes the warning panel; after a network warning it reloads the log-in scene.
  void HideLog();
  /// Plays the closing of the notice panel.
  void OnCloseWarnNew();
  /// Hands `message` to its route's handler as a push from the server would be (a replay's
  /// transport; it is traced as a push too).
  void DispatchPush(const Message& message) { PushCallBakc(message); }
  /// Registers the handler of a push route; a later registration replaces it.
  void RegServerPushFun(const std::string& route, PushHandler handler);
  /// The loading cover's animator (integer "state"); owned by the scene.
  engine::Animator* GetLoadAni() const;
  /// Hides the coin counter for 0 or less, otherwise shows `num`.
  void ShowCoin(int num);
  /// Puts the theme `_colorType` on every themed image.
  void ChangeColor() { ApplyColorTheme(_images); }
  /// Swaps each image's sprite for the "UIPicture_2.0/" sprite of the same name ending in the
  /// theme digit `_colorType`; the lobby themes its own images the same way.
  static void ApplyColorTheme(const std::vector<engine::Ref<engine::Image>>& images);
  /// The intro wait is over.
  void LoginOver();
  /// The loading cover has closed over the log-in screen: on to the lobby.
  void OnUpenUpOver();
  /// Closes the protocol client's connection.
  void Disconnect();

  // ---- server requests

  void SendAddRoom(int roomType);
  /// A join (getUnwantedRoomId, then roomAddPlayer) is waiting for its answers.
  bool Joining() const { return _joining; }
  void ClickReady(std::function<void(bool)> fun);
  void ExitRoom();
  void LoadOver();
  void LoadOverAI(const std::string& uid);
  void SendTime(const std::string& time);
  void SendChangeSkin(std::function<void()> okfun, std::function<void()> errorfun);
  void BuySkin(int skinId, std::function<void()> funOver);
  void SendDeadOrLife();
  void ChangeGround(int girdId, int face, const std::string& faceProfab, float heroSpeed, int state);
  void PickUpBox(const std::string& name);
  void PickDownBox(const std::string& uid, const std::string& name);
  void PickUpGold(const std::string& uid, const std::string& goldUid, int gold, std::function<void()> callback);
  void PickDownGold(const std::string& uid, int gold, const std::string& uuid, const std::string& param,
                    std::function<void(const std::string&)> callback);
  void ExChangeGhost(const std::string& uid, std::function<void()> callback);
  void ReceiveItem(const std::string& uid, int logicId, int action, int itemId, int gold, int type, int uidother,
                   int posId, DelegateMethod fun);
  /// Empties the logicEvent queue (start of a match).
  void ClearReceive() { _receiveItemQueue.clear(); }
  /// A response handler that only checks the code.
  void BroadcastFun(const Message& message) { CheckCodeError(message); }

  /// Wraps `info` in the relay envelope for `uid` and the current room and sends it.
  /// `info` absent: "x" is the empty string; empty: no "x" (registration and keep-alive).
  /// False when it did not go out (no relay channel, or the match has ended).
  static bool Broadcast(std::string_view uid, std::optional<std::string_view> info);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationQuit();
  static void Reflect(engine::TypeBuilder<ConnectionCenter>& t);

  // ---- state (read by tests and other parts)

  /// The colour theme of the run, 1 to 4.
  static int _colorType;
  /// Seconds the next log-in again waits: after a lost or silent server 1 the first time, after a
  /// refused entry (-50) at once the first time; then doubling up to 30. A completed log-in
  /// resets it to 0.
  static double _reloginBackoff;

  /// Seconds of real time the session has been without a server: since the start of the run
  /// or since it was lost; 0 while logged in.
  static double OfflineFor();
  /// Why the session is without a server (the last network warning); empty while logged in.
  static const std::string& OfflineReason() { return _offlineReason; }
  /// Real time since which the session is without a server; negative while logged in.
  static double _offlineSince;
  static std::string _offlineReason;
  /// The run has logged in once (later log-ins are comebacks).
  static bool _everLoggedIn;
  /// The log-in screen's hiding animator; disabled in the scene, enabled once to leave.
  engine::Ref<engine::Animator> _loginHide;
  /// The loading cover's animator.
  engine::Ref<engine::Animator> _loadAni;
  /// Images whose sprite names end in the theme digit.
  std::vector<engine::Ref<engine::Image>> _images;
  /// The device's unique identifier, the log-in's key.
  std::string _deviceInfo;
  /// A network warning is up: closing the panel reloads the log-in scene.
  bool _reLink = false;
  /// The server took the session away because the account signed in elsewhere: logging in
  /// again by itself would take it back from the other session, which would do the same, so
  /// only the Retry button logs in again.
  bool _kicked = false;
  /// The text last shown in the warning panel.
  std::string _logout;
  /// The account has arrived and no notice is pending.
  bool _loginLogicOver = false;
  /// The intro wait is over.
  bool _loginAniOver = false;
  /// Push route to its handler, for the life of the controller.
  std::map<std::string, PushHandler> _serverPushActionDic;

  // Callback slots: a newer request of the same kind replaces the callback.

  std::function<void()> _changeSkinCallback;
  std::function<void()> _changeSkinErrorCallback;
  std::function<void()> _buyOverFun;
  std::function<void(bool)> _checkReady;
  std::function<void()> _pickUpGoldCallBack;
  std::function<void(const std::string&)> _pickDownGoldCallBack;
  std::function<void()> _changeGhostCallback;
  /// One text per pickDownGold request, taken by its response.
  std::deque<std::string> _queueUID;
  /// One record per logicEvent request, taken by its response.
  std::deque<STUTEMPINFO> _receiveItemQueue;

 private:
  void StartUp();
  void Connect();
  void PushCallBakc(const Message& message);
  void Send(const std::string& route, const engine::Json& body, void (ConnectionCenter::*handler)(const Message&));

  // Log-in chain.
  void OnGateConnected();
  void OnGateHandshake();
  void OnEntryByDevice(const Message& m);
  void OnQueryEntry(const Message& m);
  void OnConnectorConnected();
  void OnConnectorHandshake();
  void OnEntry(const Message& m);
  void OnPlayerInfo(const Message& m);
  /// A log-in step's answer: a failed request, or one the code check refuses, becomes a network
  /// warning, so the log-in starts again (it would otherwise wait forever).
  bool CheckLoginStep(const Message& m);
  /// Logs in again (reloads the log-in scene) after the back-off and answers the wait in
  /// seconds; `atOnceFirst`: the first wait of a series is 0 instead of 1 s. A retry already
  /// due stays (answers -1).
  double ScheduleRelogin(const std::string& reason, bool atOnceFirst);
  void HideLoginScreen();

  // Response handlers of the requests.
  void OnUnwantedRoomId(const Message& m);
  void OnRoomAddPlayer(const Message& m);
  void OnReady(const Message& m);
  void OnChangeSkin(const Message& m);
  void OnBuySkin(const Message& m);
  void OnPickUpGold(const Message& m);
  void OnPickDownGold(const Message& m);
  void OnExChangeGhost(const Message& m);
  void OnLogicEvent(const Message& m);

  void SetText(std::string_view path, const std::string& text);
  engine::GameObject* Child(std::string_view path) const;

  /// A network failure's reason with what it means at the gate and where to change the address.
  std::string Explain(const std::string& reason) const;

  bool _joining = false;
  /// The log-in talks to the gate (from the connect to the queryEntry answer).
  bool _atGate = false;
  /// A log-in step's answer is being checked (its warning stays off the terminal).
  bool _checkingLoginStep = false;
  /// Game-clock time at which the log-in starts again; negative when none is due.
  double _reloginAt = -1;
  static ConnectionCenter* _instance;
  static std::unique_ptr<tb::pomelo::Client> _connection;
  static ClientFactory _factory;
};
