#pragma once
// The controller of one match, a component of the fight scene. It holds the scene's arena, item
// and bomb managers (wired by reference in the scene), creates one character per participant
// once the arena is built, handles the server's match pushes, queues the relayed records of
// every sender and applies them once per frame, ends the match and leads back to the lobby.
// Seat indices, the gold target and the time-round unit are static: the room fills them from
// the start push before the fight scene exists.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"

namespace tb::pomelo {
struct Message;
}
class GroundManager;
class ToolManager;
class BomManager;
class Person;

class Logic : public engine::Component {
 public:
  /// One line of the final ranking. Equal when all four fields are equal.
  struct STUPlayerInfo {
    std::string uid;
    int sinkId = 0;
    std::string beingTime;
    int gold = 0;
    STUPlayerInfo() = default;
    STUPlayerInfo(std::string uid_, int sinkId_, std::string beingTime_, int gold_)
        : uid(std::move(uid_)), sinkId(sinkId_), beingTime(std::move(beingTime_)), gold(gold_) {}
    bool operator==(const STUPlayerInfo&) const = default;
  };

  /// Relayed records not yet applied: per sender uid, in order of the sender's first record.
  using InfoDic = std::vector<std::pair<std::string, std::vector<std::string>>>;

  /// Frames per second of a match (the engine's target frame rate while the scene lives).
  static constexpr int kFrameRate = 45;
  /// Seconds of game clock between two match trace snapshots.
  static constexpr double kSnapInterval = 0.5;
  /// Seconds an end without a player list waits for one before the end screen opens empty.
  static constexpr int kEndWait = 3;
  /// Seconds of game clock between two match trace lines of the counters.
  static constexpr double kCountersInterval = 2;

  /// The live controller of the fight scene, null outside a match.
  static Logic* Instance() { return _instance; }

  /// The server has ended the match; the relay channel sends nothing from then on.
  bool IsGameEnd() const { return _gameEnd; }

  /// Records the seat index of a participant (the room, once per participant and match).
  static void AddPos(const std::string& uid, int pos);
  /// The seat index of a participant; 0 for a uid without one.
  static int GetPos(const std::string& uid);

  /// The scene's item and gold manager; null when not wired or gone. Do not keep.
  ToolManager* GetTM() const;
  /// The scene's arena; null when not wired or gone. Do not keep.
  GroundManager* GetGM() const;
  /// The fight scene's UI root (its child "End" carries the end screen's animator). Do not keep.
  engine::GameObject* GetCanvas() const { return _canvas.get(); }

  /// The local player's coin count as last set.
  int COIN() const { return _coinNum; }
  /// Sets the coin count and shows it on the session's counter when the session exists.
  void COIN(int value);

  /// Appends one relayed record to its sender's queue, creating the queue on first use.
  /// Main thread only (the relay channel calls it while draining in the physics step).
  static void AddInfo(const std::string& uid, const std::string& info);

  /// Creates one character from the template at `res`: sets its id and replaces the room's
  /// record of `uid` with one naming the new object and its `Person`. Null (with the warning
  /// "Load error " and the role) when the template cannot be loaded. Owned by the scene.
  engine::GameObject* AddPerson(const std::string& res, const std::string& uid, int roleId, int skinId, bool self);
  /// The arena is built: creates every participant's character at its seat, reports loading
  /// done, shows the ghost or the fish signs, takes the robots and starts applying records.
  void ReadyTimeStart();
  /// Removes the item box at item position `posId`.
  void RemoveTool(int posId);
  /// A character's tile changed from `oldName` to `groundName` (names of arena tiles).
  void ChangeOnGround(Person* person, const std::string& oldName, const std::string& groundName);
  /// Hands a picked-up item to `uid` (type 0) or sets the coin count (other types, itemId not 0),
  /// then relays the pick-up.
  void PickupItem(int type, int itemId, const std::string& uid, int posId);
  /// Plays the coin pick-up effect worth `moneyNum` on a character (silent unless local).
  void EatMoney(Person* per, int moneyNum);
  /// Moves the thrown object registered under `uuid` to (x, its height, z) with rotation (rx, ry, rz, rw).
  void SetObjInfo(const std::string& uuid, float x, float z, float rx, float ry, float rz, float rw);
  /// The local character uses the item of slot 1 or 2 (bound to the scene's controls).
  void UseSkill1();
  void UseSkill2();
  /// Applies the queued records of one sender, in order; a record that cannot be applied is
  /// skipped (one log line for a malformed or unknown one).
  void MessageProcessing(const std::string& uid, const std::vector<std::string>& list);
  /// Leaving the end screen: next colour theme, closes the end screen and the loading cover.
  void OnBackMainUI();
  /// The loading cover has closed: loads "Loading", which goes on to "MainUI".
  void UI_EndLoadingOpen();

  // Push handlers (registered at creation when the session exists). A push that lacks a member
  // its handler reads, or names a uid that is not in the room, changes nothing.

  /// "onBroadcast": arena and gold events ("clientInfo"); nothing before the local character exists.
  void OnBroadcastCallBack(const tb::pomelo::Message& message);
  /// "onGameEnd": ends the match, ranks "playerList" and opens the end screen; an end without a
  /// list ends the match too and opens the end screen empty unless a ranking follows within
  /// kEndWait seconds; once the end screen is open, further ends are ignored.
  void OnGameEndCallBack(const tb::pomelo::Message& message);
  /// "onPlayerDeadOrNabiosis": another player's character drops out or comes back ("uid", "state").
  void OnOtherDeadCallBack(const tb::pomelo::Message& message);
  /// "onPickUpGold": another player's gold rises on the HUD ("uid", "gold", "goldUid").
  void OnPickUpGoldCallBack(const tb::pomelo::Message& message);
  /// "onPickDownGold": another player's gold falls on the HUD ("uid", "gold").
  void OnPickDownGoldCallBack(const tb::pomelo::Message& message);
  /// "onUniteGold": every player's gold total, the local one included ("playerList").
  void OnUniteGoldCallBack(const tb::pomelo::Message& message);
  /// "onPickUpBox": a character takes a fish sign ("uid", "boxId", "boxCount").
  void OnPickUpBoxCallBack(const tb::pomelo::Message& message);
  /// "onPickDownBox": a character drops its fish sign when "boxId" is 9 ("uid", "boxId", "boxCount").
  void OnPickDownBoxCallBack(const tb::pomelo::Message& message);
  /// "onAddItem": the local player receives item "itemId".
  void OnAddItemCallBack(const tb::pomelo::Message& message);
  /// "onTimeStart": the room's countdown and the release of the characters.
  void OnTimeStartCallBack(const tb::pomelo::Message& message);

  /// 45 frames per second, the instance, the push handlers.
  void Awake() override;
  /// Takes the uid, clears the session's logicEvent queue, shows the banner, builds the map.
  void Start() override;
  /// Hands the queued records to event processing; writes the trace snapshots.
  void Update() override;
  /// Resets the lobby and the HUD, clears the managers and the seats, destroys the room.
  void OnDestroy() override;

  static void Reflect(engine::TypeBuilder<Logic>& t);

  // ---- static match facts (live across scenes, owned by the class)

  /// Gold target of the match, from the start push; 0 until then.
  static int _condition;
  /// Time-round unit of the match, from the start push.
  static int _jumpNum;
  /// Seat index per participant uid; emptied when the fight scene is destroyed.
  static std::map<std::string, int> _posDic;
  /// Relayed records waiting for the next frame; emptied each frame and with the scene.
  static InfoDic _infoDic;
  /// The local player only watches (a replay): it has no character, every character is a
  /// remote one and the arena events apply without one.
  static bool _spectating;

  // ---- scene wiring (set in the fight scene, never by code)

  engine::Ref<engine::GameObject> _canvas;  ///< the HUD's canvas root
  engine::Ref<BomManager> _bm;
  engine::Ref<GroundManager> _gm;
  engine::Ref<ToolManager> _tm;
  engine::Ref<engine::GameObject> _light;  ///< destroyed when the end screen is done

  // ---- match state

  /// The local player's coin count (COIN).
  int _coinNum = 0;
  /// Characters exist and relayed records are applied.
  bool _gameReady = false;
  /// The server has ended the match.
  bool _gameEnd = false;
  /// The end screen has opened (with the first ranking, or empty once none came).
  bool _endShown = false;
  /// The robots this client drives, taken from the room when the characters are created.
  std::vector<std::string> _aiManager;
  /// The local player's uid, taken before the first frame.
  std::string _uid;

 private:
  /// The end screen is done: removes the light, the item manager and every character.
  void EndCallback();
  /// Opens the end screen with `list` (traced, and timed for analytics when the local player won).
  void OpenEnd(std::vector<STUPlayerInfo> list);
  /// One "onBroadcast" entry: arena and gold events.
  void ApplyBroadcast(const std::string& entry);
  /// One gold spread of kind 1 along the markers of group `group`.
  void SpreadGold(const std::string& group, float delay);
  /// The scene's bomb manager; null when not wired or gone.
  BomManager* GetBM() const;
  /// Writes a match trace snapshot when one is due and characters exist.
  void Snapshot();

  /// Hands the counters the remote characters as drawn now.
  void CountRemotes() const;

  double _nextSnap = 0;
  double _nextCounters = 0;
  static Logic* _instance;
};
