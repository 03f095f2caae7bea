#pragma once
// One tile of the arena. Its object name is the tile name (unique in the map); a name "TG_n"
// marks a tile that breaks on the (n+1)-th arrival of a character. The tile's behaviour is a
// state with its parameters: still, conveyor, drop or restore, or travel along waypoints.
#include <string>
#include <variant>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class Person;

/// One parameter of a tile behaviour: a whole number, a decimal or a list of texts.
using GroundParam = std::variant<int, float, std::vector<std::string>>;
/// The parameters of a tile behaviour (shapes by state on `Ground::_paramArray`).
using GroundParams = std::vector<GroundParam>;

class Ground : public engine::Component {
 public:
  /// Behaviours of `_state`.
  enum State { kStill = 0, kConveyor = 1, kDropOrRestore = 2, kMoveOnce = 3, kMoveLoop = 4 };

  /// Seconds a dropped tile shakes before it shrinks and falls.
  static constexpr float kDropDelay = 1;
  /// Scale factor of a tile when it starts to fall.
  static constexpr float kDropScale = 0.7f;
  /// Seconds between a breaking tile's restore and its drop.
  static constexpr float kBreakDropDelay = 5;
  /// Depth below its place at which a falling tile has left the arena: it is parked there,
  /// still and inactive, so that every client ends with the same arena.
  static constexpr float kGoneDepth = 30;

  /// Number at `index` (a whole number or a decimal); 0 when missing or a list.
  static float ParamNumber(const GroundParams& params, size_t index);

  /// Sets a moving behaviour: `_state` = `_stateSaved` = type (3 once, 4 looping), restarts at
  /// the first waypoint; `poslist[fixNum...]` name the waypoints "M/<name>"; speed in units
  /// per second, modtime the pause at each waypoint in seconds.
  void SetInfo(int type, float speed, float modtime, const std::vector<std::string>& poslist, int fixNum);
  /// Sets a behaviour with its parameters; type 1 also turns the tile to its face and sets the
  /// conveyor animation speed; then applies a drop or restore (type 2) at once.
  void SetInfo(int type, const GroundParams& paramArray);
  /// Applies state 2 once (restore to the saved pose, or shake and drop); other states: nothing.
  void MathParam();
  /// A character has arrived on the tile (it is carried by a conveyor or a moving tile).
  void SetPersonOn(Person* person);
  /// A step onto the tile: a breaking tile restores at once on the step after its count and
  /// drops 5 s later. Counted from the characters' control records (Person), so that every
  /// client of the match counts the same steps. A tile that has broken, or is dropping, or has
  /// gone, counts none: it falls whatever crosses it and stays gone until an event restores it.
  void CountStep();
  /// A character has left the tile.
  void SetPersonOut(Person* person);
  /// Sets the saved pose (local position, rotation, scale in the template).
  void InitPos(engine::Vector3 pos, engine::Quaternion rotation, engine::Vector3 scale);
  /// Takes the breaking count from the object's name "TG_n" (at creation, and again when a
  /// replacement has been given the tile's name).
  void ReadName();
  /// Characters standing on the tile (handles; destroyed characters read as null).
  const std::vector<engine::Ref<Person>>& PersonList() const { return _onList; }
  /// Replaces the list of characters standing on the tile (a replaced tile keeps them).
  void PersonList(std::vector<engine::Ref<Person>> list) { _onList = std::move(list); }
  /// Whether the tile is on its way along waypoints: moving, or paused at one with more to go.
  bool Travelling() const { return _state == kMoveOnce || _state == kMoveLoop || _pauseTimer != 0; }
  /// Whether the tile is dropping: shaking, or falling until it has left the arena.
  bool Dropping() const { return _dropTimer != 0 || _falling; }
  /// Whether the tile has broken and waits for its drop.
  bool Broken() const { return _breakTimer != 0; }

  void Awake() override;
  void FixedUpdate() override;
  static void Reflect(engine::TypeBuilder<Ground>& t);

  int _state = kStill;
  float _heroSpeed = 10;  ///< conveyor speed, units per second
  int _face = 1;          ///< conveyor direction 0..3
  std::string _faceProfab;
  int _times = -1;      ///< steps left before a breaking tile breaks; negative: never breaks
  int _initTimes = -1;  ///< the step count a breaking tile starts from
  /// State 1: [face (int), speed (float)]; state 2: [mode (int, 0 drops), unused (int)];
  /// states 3/4: [speed (float), pause (float, s), waypoint fields (texts), first field (int)].
  GroundParams _paramArray;
  engine::Vector3 _oldPos{};
  engine::Vector3 _oldScare{};
  engine::Quaternion _oldRotation{};
  int _stateSaved = kStill;  ///< moving state resumed after a pause at a waypoint
  int _nextposIndex = 0;     ///< next waypoint, counted from the first waypoint field

 private:
  /// The waypoint a moving tile is going to; null while it is not moving. Valid until the
  /// tile's behaviour changes.
  const std::string* Destination() const;
  void MoveStep(float dt);
  void ConveyorStep(float dt);
  void Restore();
  void Drop();
  void Park();

  std::vector<engine::Ref<Person>> _onList;
  int _dropTimer = 0;    ///< the pending fall of a dropping tile, 0 when none
  int _pauseTimer = 0;   ///< the pending end of a pause at a waypoint, 0 when none
  int _breakTimer = 0;   ///< the pending drop of a broken tile, 0 when none
  bool _falling = false;  ///< dropped and falling under gravity
};
