#pragma once
// The component of every character in the arena: the local player's, the other players' and
// the robots'. A character moves only by the control record in force (`_currentContol`): the
// local player and the robots make their own records, send them to the other clients and move by
// what they sent; every other character replays the records received for it. The same component
// keeps the character's status: out and revival, ghost, items held, hiding, fish, counters.
//
// Created by the match controller (SetID, InitLayer for the local player, Init); it waits,
// locked and without a physics step, until RoomStart. Owned by its scene object; keep a
// Ref<Person>, never the pointer.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "config/ConfigRecords.h"
#include "engine/Counters.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Registry.h"
#include "session/Records.h"

namespace engine {
class Animator;
class Rigidbody;
class SkinnedMeshRenderer;
class SphereCollider;
}  // namespace engine
class AI;
class DusCom;
class RankingList;
class StateCom;
class TouchFish;

class Person : public engine::Component {
 public:
  /// A character a ghost has touched.
  struct STUTOUCH {
    std::string uid;
    float time = 0;  ///< always 0 as stored
  };

  // ---- constants

  /// Speed factor added while the character is a ghost.
  static constexpr float _ghostSpeedAdd = 0.4f;
  /// Speed factor added while it carries a fish.
  static constexpr float _pickupSpeed = -0.1f;
  /// Seconds without ground under it before the character drops out.
  static constexpr float _flyTimeMax = 0.2f;
  /// Seconds a ghost must keep touching a living character to exchange.
  static constexpr float _ghostTime = 0.45f;

  /// Push per physics step on ice (set by the freeze item); shared by every character.
  static float ICESPEED() { return _onIceSpeed; }
  static void ICESPEED(float v) { _onIceSpeed = v; }
  /// Speed factor change on glue (set by the glue item); shared by every character.
  static float GLUSSPEED() { return _onGluespeed; }
  static void GLUSSPEED(float v) { _onGluespeed = v; }

  // ---- engine calls

  /// Finds the rigid body, the body node and the state player; registers states 0 to 10.
  void Awake() override;
  /// Finds the meshes and "TW"; turns to yaw 180.
  void Start() override;
  /// The physics step of the character (runs once `_begin` is set).
  void FixedUpdate() override;

  // ---- creation and identity

  /// Sets uid and whether this is the local player; others are unlocked at once.
  void SetID(const std::string& id, bool self);
  /// Puts the object on collision layer `layer` (an index of the project layers) and remembers it.
  void InitLayer(int layer);
  /// Puts the object back on the remembered layer.
  void SetOldLayer();
  /// Places the character at (x, GROUNDHEIGHT, z) (y is ignored) with the skin record.
  void Init(float x, float y, float z, const STUIdMat& skin);
  /// Hands the robot controller to the character (null: none); the controller resets its type.
  void SetAI(::AI* ai);
  /// The same with the `AI` component beside this one (the room adds it, then calls this by name).
  void SetAI();
  /// The match starts: run effects, unlock, start the physics step.
  void RoomStart();
  /// Makes the run, ghost run and leader effects at "TW".
  void SetRunEffect();
  /// Unlocks local control (false) once the room's game has started; true does nothing.
  void LockSelfControl(bool lock);
  /// 1: protected (blinking, locked, on layer "NULL"); 0: normal. Other values do nothing.
  void SetPersonState(int state);
  bool CanControl() const { return !_lockControl; }

  const std::string& UID() const { return _uid; }
  bool SELF() const { return _isSelf; }
  float SPEED() const { return _currentSpeed; }
  bool ISGHOST() const { return _isGhost; }
  bool DEAD() const { return _dead; }
  /// The animation state the character plays (0 to 10; -1 before any).
  int AnimState() const;
  float OUTSPEED() const { return _outSpeed; }
  void OUTSPEED(float v) { _outSpeed = v; }
  bool REVERSE() const { return _reverse; }
  void REVERSE(bool v) { _reverse = v; }
  const STUIdMat& SKIN() const { return _skin; }
  /// Whether a robot controller drives this character.
  bool AI() const;

  // ---- control

  /// Joystick direction (x right, y = world z). Ignored while out, locked or held by a stop item.
  void SetSelfControl(float x, float y);
  /// SetSelfControl, then keeps `callback` to run in the steps between two sends (robots).
  void SetAISelfControl(float x, float y, std::function<void()> callback);
  /// Releases the direction; one stop record follows at the next send tick.
  void SetSelfCancelControl();
  /// Builds the control record of the character now and relays it under `_uid`.
  STUCONTROL SendSelfControl();
  /// A received "c" record: queued when newer than the last one queued (always for the local player).
  void SetOtherControl(const std::string& text);
  /// Forgets the times of the control records taken so far: another client now drives the
  /// character, on its own game clock, and its first record sets the clock anew.
  void ForgetRecordTimes();
  /// A remote character whose items the HUD's item buttons show, as the local player's would
  /// be (a replay's recorded player): its pick-up records fill them, its use records count them off.
  bool _hudItems = false;
  /// For the diagnostics: the age of the last control record taken from the relay and how far
  /// from its position the character is drawn.
  engine::Counters::Remote RecordFigures() const;
  /// Places the character (blow effect); the local player or a robot sends its new position.
  void SetMovePos(float x, float y, float z);
  /// Displacement of this step from `_currentContol` (and the turn toward it).
  engine::Vector3 AddMove();
  /// Moves the character by `move`, capped at `_currentSpeed`.
  void MathVelocity(engine::Vector3 move);
  /// Ray to the ground tiles: tile changes, ice, glue, dropping out after `_flyTimeMax`.
  void CheckOnGround();
  /// Keeps the run effects at "TW" and shows the right one.
  void FollowRunEffect();
  /// Keeps the ids of running movement-effect timers (added only if absent, removed only if present).
  void PushMoveEffectTimerId(int id);
  void RemoveMoveEffectTimerId(int id);
  /// 1 freezes the body's animator (and so the physics step of the character); other values unfreeze.
  void Freeze(int on);
  /// Sphere trigger centre (0, 0.6 size, 0) and radius 0.6 size.
  void ChangeColliderSize(float size);
  /// Skill pose (state 2 or 3), back to running or idle 0.6 s later.
  void AnimalSkill();

  // ---- out and back

  /// 0 dropped off the arena, 1 revived (remote copies: direction holds x, z), 2 blown along direction.
  void SetDead(int state, engine::Vector3 direction);
  /// Touched by an exploding bomb: relays "b" with its name, then SetDead(2, its forward).
  void Bom(engine::GameObject* bomb);
  /// Knock-back by a hit of `hurtnum` points; out when the points are used up.
  void BeHite(engine::GameObject* object, int hurtnum, engine::Vector3 forward);
  /// Schedules the revival: back 3 s later (at the searched position when `changepos`), free at 4 s.
  void AfterReLife(bool changepos);
  /// Turns the character into a ghost or back to living.
  void SetGhost(bool isGhost);
  /// The local player scatters half its gold in heaps around its last grounded position.
  void DropGold();

  // ---- items and effects

  /// Puts item table row id + 1 in the first free slot (or slot 2); sets up the HUD button.
  void ReceiveItem(int id);
  /// Uses the item of slot 1 or 2.
  void UseItem(int index);
  /// 1 when slot 1 is set, else 2 when slot 2 is set, else 0.
  int HaveTool() const;
  bool HaveToolFull() const { return _itemId1 != -1 && _itemId2 != -1; }
  /// A received "a" record of another player's character.
  void DoAction(const std::string& text);
  void ClearItem();
  /// Removes the effect components items put on the character.
  void ClearBuff();
  /// Destroys every visual effect under the children of "TX".
  void ClearAllEffect();
  /// Destroys the `Effect` components and closes the movement-effect timers.
  void ClearAllEffectTimer();

  // ---- visibility

  /// 1: the translucent materials, 0: the normal ones.
  void TransShow(int trans);
  /// Hidden (meshes and "TX" inactive) or shown normally.
  void SetLost(bool lost);
  /// Turns the body's outline glow on or off.
  void ShowOutline(bool show);
  /// Fades "_Alpha" from `begin` to `end` over 20 physics steps, then calls `callback`.
  void SlowChangeHide(float begin, float end, std::function<void()> callback);
  /// Recomputes how this character is shown on this client; 1 = with a fade.
  void SetShow(int showEffect);
  /// Invisibility item on or off.
  void SetHide(bool hide);
  bool GetHide() const { return _isHide; }
  /// Enters or leaves the grass patch `name`.
  void InGrass(bool isIn, const std::string& name);
  const std::vector<std::string>& GetInGrassName() const { return _ingrassList; }

  // ---- touches and fish

  /// Another body entered or left the character's trigger (ghost exchange, whale-room bumps).
  void TriggerEnter(engine::GameObject* other);
  void TriggerExit(engine::GameObject* other);
  void WillTouchFish(::TouchFish* fish);
  ::TouchFish* GetWillTouch() const;
  /// The server confirmed the taking of `fish`; `isweb` 1 accepts a fish not announced before.
  void TouchFish(::TouchFish* fish, int isweb);
  /// Carries a new fish named `name` (none when empty).
  void ChangeFish(const std::string& name);
  /// The fish was knocked off on the controlling client; it lands at (x, z).
  void BeDropFish(float x, float y, float z);
  /// Drops the carried fish near the character.
  void DropSign();
  /// The player leaves the room.
  void Clear();

  // ---- counters read at the end of a match

  int LIFELOSTNUM() const { return _lifeLostNum; }
  int GHOSTNUM() const { return _ghostNum; }
  float GHOSTTime() const { return _ghostTimeLen; }
  int DROPNUM() const { return _dropNum; }
  int BOOMNUM() const { return _boomNum; }
  int BECATCH() const { return _beCatch; }
  void BECATCH(int v) { _beCatch = v; }
  int BEFLATTEN() const { return _beFlattened; }
  void BEFLATTEN(int v) { _beFlattened = v; }
  int REDROP() const { return _reDropNum; }
  int REBOOM() const { return _reBoomNum; }
  int RECATCH() const { return _reCatchNum; }
  int REBEFLATTEN() const { return _reBeFlattened; }
  bool BLIND() const { return _isBlind; }
  void BLIND(bool v) { _isBlind = v; }
  int BLINDDROP() const { return _blindDropNum; }
  int BLINDBOOM() const { return _blindBoomNum; }
  int BLINDCATCH() const { return _blindCatchNum; }
  int BLINDBEFLATTEN() const { return _blindBeFlattenedNum; }
  bool ISLOOKED() const { return _isLooked; }
  bool HAVEFISH() const { return _haveFish; }

  static void Reflect(engine::TypeBuilder<Person>& t);

  // ---- shared movement values

  static float _onIceSpeed;
  static float _onGluespeed;

  // ---- movement and control state

  engine::Ref<engine::Rigidbody> _rb;
  bool _dead = false;
  int _deadState = 1;  ///< 1 normal, 0 dropping, 2 blown away, 3 turning into a ghost
  std::string _uid;
  bool _isSelf = false;
  bool _addForce = false;
  float _currentTime = 0;             ///< game clock of the last send (local) or replay step (remote)
  engine::Vector3 _directSaved{};     ///< held direction as (x, z, 0)
  float _currentSpeed = 0;            ///< cap of one step's displacement, world units
  bool _onIce = false;
  bool _onGlue = false;
  engine::Vector3 _onIceSpeedV3{};    ///< sliding displacement per step on ice
  bool _isGhost = false;
  float _flyTime = 0;                 ///< seconds without ground
  float _outSpeed = 0;
  bool _reverse = false;
  std::vector<int> _moveTimeList;
  float _lastTime = 0;                ///< `time` of the newest record sent or queued (TakeRecord)
  double _lastTakenAt = 0;            ///< game clock here when `_lastTime` last moved
  double _lastTakenWall = 0;          ///< steady wall clock here then, seconds
  int _aheadDrops = 0;                ///< records dropped as far ahead since the last one taken
  double _lastRecordAt = -1;          ///< game clock when the newest relayed control record came; -1: none
  engine::Vector3 _lastRecordPos{};   ///< where that record put the character
  engine::Vector3 _initPos{};
  engine::Ref<StateCom> _sc;
  engine::Ref<engine::Animator> _ani;
  STUIdMat _skin;
  engine::Ref<engine::SkinnedMeshRenderer> _smr;
  engine::Ref<engine::SkinnedMeshRenderer> _smrO;
  engine::Ref<engine::GameObject> _body;
  bool _lockControl = true;
  engine::TemplateRef _footEffect;
  engine::Ref<engine::GameObject> _newEff;
  engine::Ref<engine::GameObject> _ghostnewEff;
  engine::Ref<engine::GameObject> _oneEff;
  engine::Ref<RankingList> _ranklist;
  engine::Ref<engine::GameObject> _twPos;
  bool _begin = false;
  std::deque<STUCONTROL> _otherControlQueue;
  STUCONTROL _currentContol;
  bool _doCurrent = false;
  int _aniFrame = 0;
  bool _startLow = false;
  int _oldLayer = 0;
  std::function<void()> _aiControlCallback;
  bool _cancelControl = false;
  engine::Ref<engine::GameObject> _selfRound;
  engine::Ref<::AI> _ai;
  std::string _onGroundName;
  std::string _stepGroundName;        ///< tile of the newest record (TakeRecord)
  bool _shine = false;
  bool _addAlpha = false;
  float _alphaNum = 0.2f;
  int _roundType = 0;
  engine::Ref<DusCom> _dc;
  engine::Vector3 _deadPos{};         ///< last position with ground under it
  bool _showFollow = false;

  // ---- status

  int _lifeLostNum = 0;
  int _ghostNum = 0;
  float _ghostTimeStart = 0;
  float _ghostTimeLen = 0;            ///< seconds spent as a ghost
  int _dropNum = 0;
  int _boomNum = 0;
  int _beCatch = 0;
  int _beFlattened = 0;
  int _reDropNum = 0;
  int _reBoomNum = 0;
  int _reCatchNum = 0;
  int _reBeFlattened = 0;
  bool _isBlind = false;
  int _blindDropNum = 0;
  int _blindBoomNum = 0;
  int _blindCatchNum = 0;
  int _blindBeFlattenedNum = 0;
  int _lifeNum = 10;
  bool _isLooked = true;
  int _itemId1 = -1;
  int _itemId2 = -1;
  int _useSkillIndex = 0;
  float _currentAlpha = 1;
  bool _changeAlpha = false;
  float _perChange = 0;
  float _beginAlpha = 0;
  float _endAlpha = 1;
  std::function<void()> _endCallback;
  bool _isInGrass = false;
  std::string _inGrassName;
  std::vector<std::string> _ingrassList;
  bool _isHide = false;
  int _blood = 10;
  bool _canPickupGold = true;
  std::vector<STUTOUCH> _touchOtherALLList;
  std::vector<STUTOUCH> _touchOtherList;
  bool _haveFish = false;
  engine::Ref<engine::GameObject> _fish;
  engine::Ref<::TouchFish> _willTouchTB;

 private:
  void SetGhostFlag(int isGhost) { SetGhost(isGhost != 0); }
  /// The local player or a robot this client drives: it decides and relays its own fate.
  bool Controlled() const { return _isSelf || AI(); }
  void SetAnimState(int state);
  /// Ends a blown-away flight at once (removes every `DusCom`).
  void EndFlight();
  void SetYaw(float degrees);
  /// Relays a match event record under `_uid` to the other clients; false when it did not go out.
  bool Relay(const std::string& record) const;
  /// One-shot timer on the room's timer service; `fun` runs only while the character exists.
  int After(float seconds, std::function<void(Person&)> fun);
  /// Takes a control record sent or received: false for one not newer than the last; else
  /// counts a step onto the tile where the map puts the record's position, if it is another.
  bool TakeRecord(const STUCONTROL& record);
  /// Whether a received record's time runs more than a few seconds beyond the newest one taken
  /// plus the time since then (a forged time that would make every real record stale). Logs the
  /// first of a run of such records and every hundredth.
  bool RunsFarAhead(const STUCONTROL& record);
  /// The `time` of the next control record sent: the game clock, or just after the last record
  /// sent when that one carried the same time.
  float RecordTime() const;
  void SendStep(float clock);
  void ReplayStep(float clock);
  void FallStep();
  void FindMeshes();
  void SetAlpha(float alpha);
  /// Material of the body meshes: `suffix` after the skin's material (two-mesh skins add "_A"/"_B").
  void SetSkinMaterials(const std::string& suffix);
  void SetBodyLayer(int layer);
  void SetMeshesActive(bool active);
  /// The first safe spot near `pos` on rings of `mid`; `pos` on the ground when none is found.
  engine::Vector3 NearSafePos(engine::Vector3 pos, float mid) const;
  /// Protected at once, back to normal after `seconds` (then the ground is checked again).
  void ProtectFor(float seconds);
  /// A free fish named `name` at (x, GROUNDHEIGHT + 0.5, z) with its trigger off, registered
  /// with the arena; the trigger comes on 1 s later.
  static void MakeFishSign(const std::string& name, float x, float z);
  void DropFishObject();
  /// The living character a ghost's touch counts for: one on "PERSON" or "AI" ("SELF" too for a
  /// robot ghost); null otherwise.
  Person* Touchable(engine::GameObject& other) const;
  void GhostTouchEnter(Person& other);
  void GhostTouchExit(Person& other);
  void WhaleBump(engine::GameObject& other);
  engine::SphereCollider* Trigger() const;
};
