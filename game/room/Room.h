#pragma once
// The room the player has joined: who is in it, which character belongs to which uid, the robots
// this client drives, the map and rules of the match, the ghost, and the start and end of a
// game. It hangs under the session's scene object, so it survives the load of the fight scene,
// and carries the room's timer service, so its timers end with it.
#include <map>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"

namespace tb::pomelo {
struct Message;
}  // namespace tb::pomelo

class Person;

/// The room types the server knows.
enum class ERoomType { ghost = 0, whale = 1 };

class Room : public engine::Component {
 public:
  /// One participant of the room.
  struct STUUIPERSONINFO {
    engine::Ref<engine::GameObject> obj;  ///< the stand model in the lobby, the character in the match; may be null
    int roleid = 0;
    int skinid = 0;
    bool ready = false;
    std::string name;
    int index = 0;                         ///< lobby stand 0..5
    engine::Ref<Person> script;  ///< the character in the match; null in the lobby

    STUUIPERSONINFO() = default;
    STUUIPERSONINFO(engine::Ref<engine::GameObject> obj_, int roleid_, int skinid_, bool ready_, std::string name_,
                    int index_, engine::Ref<Person> script_)
        : obj(obj_), roleid(roleid_), skinid(skinid_), ready(ready_), name(std::move(name_)), index(index_), script(script_) {}
    /// A previous record with a new readiness.
    STUUIPERSONINFO(const STUUIPERSONINFO& old, bool ready_) : STUUIPERSONINFO(old) { ready = ready_; }
    /// A previous record with the match's character.
    STUUIPERSONINFO(const STUUIPERSONINFO& old, engine::Ref<engine::GameObject> obj_, engine::Ref<Person> script_)
        : STUUIPERSONINFO(old) {
      obj = obj_;
      script = script_;
    }
  };

  /// Seconds from the start signal to the release of the characters.
  static constexpr float kReleaseDelay = 4;
  /// Seats of a room: players and robots together never exceed it.
  static constexpr size_t kSeats = 6;

  /// The live room, null when none exists.
  static Room* Instance() { return _instance; }

  /// The text of the room server's "roomId" for the room joined last; kept after the room goes.
  static std::string _roomId;

  /// Adds the player to the ranking list and, with a lobby, places it on a stand. A new uid is
  /// refused (one log line) when every seat is taken.
  void AddPlayer(const std::string& uid, int roldId, int skinId, const std::string& name, bool ready);
  /// Destroys the uid's model and head icon (when in the room) and drops its ranking entry.
  void DelPlayer(const std::string& uid);
  /// The uid's character component, null when the uid is not in the room.
  Person* GetPerson(const std::string& uid) const;
  /// The local player's character; null outside a match. Do not keep.
  Person* Self() const;
  void Self(Person* person);
  bool ROOMEND() const { return _roomEnd; }
  bool IsControledAI(const std::string& uid) const;
  const std::vector<std::string>& GetAIManager() const { return _aiManager; }
  /// Takes the robot `aiuid` into this client's care.
  void AddAI(const std::string& mainId, const std::string& aiuid);
  /// Moves the ghost to `ghostId`.
  void SetGhost(const std::string& ghostId);
  /// Shows the current ghost on the ranking list and its character.
  void SetGhost();
  /// The start signal: the 3-2-1-0 countdown, and the release of every character 4 s later.
  void GameStart();
  /// Loading is done: reports this client and then each robot it drives.
  void LoadOver();
  /// The match has ended for this client.
  void EndRoom();

  // Push handlers (registered at the room's start).
  void OnAddCallBack(const tb::pomelo::Message& message);
  void OnReadyCallBack(const tb::pomelo::Message& message);
  void OnStartCallBack(const tb::pomelo::Message& message);
  void OnExitCallBack(const tb::pomelo::Message& message);
  void OnTimeCallBack(const tb::pomelo::Message& message);
  void OnExchangeGhostCallBack(const tb::pomelo::Message& message);
  /// "onChangeMaster" ("masterUid", "robotUid"): the room master left; the new master's client
  /// takes the robots over from where they stand, every client takes their records on its clock.
  void OnChangeMasterCallBack(const tb::pomelo::Message& message);

  /// Sets the instance and adds the room's timer service to this object.
  void Awake() override;
  /// Registers the push routes and joins.
  void Start() override;
  void OnDestroy() override;

  static void Reflect(engine::TypeBuilder<Room>& t);

  std::map<std::string, STUUIPERSONINFO> _personDic;
  ERoomType _roomType = ERoomType::ghost;
  std::string _mapName;
  std::string _ghostId;
  bool _gameStart = false;
  int _gameTime = 0;  ///< seconds of match, from the start push
  std::string _skyName;
  bool _roomEnd = false;
  /// Robots this client drives, in the order the server named them.
  std::vector<std::string> _aiManager;
  /// The number the countdown shows next.
  int _countNum = 3;

 private:
  void Release();
  /// Puts a robot controller on the robot's character (once) and hands it to the character.
  void DriveRobot(const std::string& robot);
  engine::Ref<Person> _self;
  static Room* _instance;
};
