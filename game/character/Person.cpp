/*
 * Drives one match character through its physics steps. The controlling client turns a saved
 * direction into control records, relays them and moves its own copy, while the other clients
 * queue the records they receive and replay them. Both paths fill `_currentContol` and
 * `_doCurrent`, from which FixedUpdate derives the walking or ice move before it checks the ground
 * below. Going out, coming back and turning into a ghost run through SetDead, AfterReLife and
 * SetGhost, which share `_dead` and `_deadState` with the fall animation and finish in timers.
 * SetID has to come before Init, and FixedUpdate does nothing until RoomStart has set `_begin`.
 */
#include "character/Person.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include "arena/GroundManager.h"
#include "character/AI.h"
#include "character/DusCom.h"
#include "character/Setting.h"
#include "character/StateCom.h"
#include "config/ItemConfig.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Renderer.h"
#include "engine/Settings.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "items/BoxTouch.h"
#include "items/Effect.h"
#include "items/StopPerson.h"
#include "items/TouchFish.h"
#include "match/Logic.h"
#include "match/MyTimeManager.h"
#include "match/SkillSystem.h"
#include "match/ToolManager.h"
#include "match/hud/FightUI.h"
#include "resources/IOCom.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"
#include "ui/RankingList.h"
#include "ui/SoundCom.h"

using engine::GameObject;
using engine::Vector3;

float Person::_onIceSpeed = 0;
// Added to the speed factor in AddMove, which starts at 1, so -0.5 halves the walking speed of a
// character with no other modifiers. Static, hence shared by all characters.
float Person::_onGluespeed = -0.5f;

namespace {

// Animation states run from 0 to 10. Awake registers a handler for just these, so a new state
// number needs this count raised or the animator never hears of it.
constexpr int kStateCount = 11;
constexpr float kGround = GroundManager::GROUNDHEIGHT;
/// Units per second at which a lifted character comes back down.
constexpr float kLandSpeed = 5;
/// Opacity a translucent material shows until its "_Alpha" is driven.
constexpr float kAlphaMaterialDefault = 0.5f;
/// Effect components items put on a character, by registered type name.
constexpr const char* kBuffTypes[] = {"AfterImage",   "BlowPerson",    "HidePerson",  "MaskPerson", "MoveThrowPerson",
                                      "ReboundPerson", "ReversePerson", "SlowPerson", "StopPerson"};

float Clock() { return static_cast<float>(engine::Time::time()); }
/// Seconds a received control record may run ahead of its sender's clock as seen so far.
constexpr double kMaxAhead = 5;
/// A steady wall clock, seconds: the game clock skips what a stalled frame lasts beyond a third
/// of a second, while the senders' clocks go on.
double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
float Step() { return engine::Time::fixedDeltaTime(); }
int Layer(const char* name) { return engine::LayerMask::NameToLayer(name); }

/// Every participant's character in the room (none without a room).
std::vector<Person*> Participants() {
  // Entries whose script is null or is not a Person are skipped, so callers may use the pointers
  // without a test.
  std::vector<Person*> out;
  if (Room* room = Room::Instance())
    for (auto& [uid, info] : room->_personDic)
      if (auto* p = dynamic_cast<Person*>(info.script.get())) out.push_back(p);
  return out;
}

Person* LocalPerson() {
  Room* room = Room::Instance();
  return room ? dynamic_cast<Person*>(room->Self()) : nullptr;
}

bool GameStarted() { return Room::Instance() && Room::Instance()->_gameStart; }

const engine::Template* LoadRes(const std::string& path) { return IOCom::Instace().LoadResource(path); }

// One-shot timer on the room's timer service; 0 when there is none. `fun` must test its handles.
int Later(float seconds, std::function<void()> fun) {
  // Without a timer service `fun` is dropped and never runs, so nothing that must happen should
  // rest on a timer alone.
  MyTimeManager* timers = MyTimeManager::Instance();
  if (!timers) return 0;
  int id = timers->CreateTimer(seconds, 1, 0, [fun = std::move(fun)](int, const std::any&) { fun(); });
  timers->StartTimer(id);
  return id;
}

}  // namespace

// ---------------------------------------------------------------- engine calls

void Person::Awake() {
  _rb = GetComponent<engine::Rigidbody>();
  engine::Transform* body = transform()->Find("body");
  _body = body ? body->gameObject() : nullptr;
  // An animator already set on the template is kept; the one on the "body" child is only the
  // fallback.
  if (!_ani && _body) _ani = _body->GetComponent<engine::Animator>();
  _currentSpeed = Setting::MAX_SPEED;
  _sc = GetComponent<StateCom>();
  if (!_sc) _sc = gameObject()->AddComponent<StateCom>();
  // The handlers look up `_ani` when they run, not when they are registered. SetGhost can
  // therefore swap the model and its animator, and the same handlers then drive the new one.
  engine::Ref<Person> self(this);
  for (int k = 0; k < kStateCount; ++k)
    _sc->RegStateQ(k, [self, k] {
      if (Person* p = self.get(); p && p->_ani) p->_ani->SetInteger("state", k);
    }, nullptr, nullptr);
  // Has to follow the registration loop, as the state change reaches the animator only through a
  // registered handler.
  SetAnimState(0);  // a new character stands idle
}

void Person::Start() {
  // Relies on `_body`, which Awake has set.
  FindMeshes();
  SetYaw(180);
  engine::Transform* tw = transform()->Find("TW");
  _twPos = tw ? tw->gameObject() : nullptr;
}

void Person::FixedUpdate() {
  if (!_begin) return;
  // Runs ahead of the frozen test, so the foot effects still follow a character whose animator
  // stands still.
  FollowRunEffect();
  // An animator speed of 0 is how Freeze stops a character: the rest of the step is skipped,
  // including sending, replaying, fades, falling and the ground check.
  if (_ani && _ani->speed == 0) return;
  // The body rides on a carried fish.
  if (GameObject* fish = _fish.get(); fish && _body) {
    if (engine::Transform* point = fish->transform()->Find("body/Bone001/PeoplePoint")) {
      _body->transform()->SetPosition(point->position());
      if (engine::Transform* tx = transform()->Find("TX")) tx->SetPosition(_body->transform()->position());
    }
  }
  if (_shine) {
    // Blinking of a protected character: opacity moves 0.05 a step and turns round once it has
    // passed 0.9 or 0.1. SetPersonState(1) starts it at 0.2.
    _alphaNum += _addAlpha ? 0.05f : -0.05f;
    SetAlpha(_alphaNum);
    if (_addAlpha ? _alphaNum > 0.9f : _alphaNum < 0.1f) _addAlpha = !_addAlpha;
  }
  // SlowChangeHide makes `_perChange` a twentieth of the range. From 1 to 0.2 that is -0.04 a
  // step, so the fade ends after about 20 steps, on the first one that passes the end value.
  if (_changeAlpha) {
    _currentAlpha += _perChange;
    SetAlpha(_currentAlpha);
    // A fade between equal opacities has nowhere to go: it ends at its first step.
    const bool done = _beginAlpha > _endAlpha   ? _currentAlpha < _endAlpha
                      : _beginAlpha < _endAlpha ? _currentAlpha > _endAlpha
                                                : true;
    if (done) {
      // Cleared before the callback, and the callback is copied before it is called, so that it
      // may start another fade, which sets this flag and replaces `_endCallback`.
      _changeAlpha = false;
      if (auto callback = _endCallback) callback();
    }
  }
  float clock = Clock();
  if (Controlled()) SendStep(clock);
  else ReplayStep(clock);
  // Clears `_doCurrent` for a character that is out, so the control taken just above moves it no
  // further.
  FallStep();
  if (_dead) return;
  Vector3 move{};
  // A locked character keeps its control state but gets no walking move, and AddMove does not turn
  // it either.
  if (_doCurrent && !_lockControl) move = AddMove();
  if (_onIce) {
    // On ice the carried speed replaces the walking move. Held control adds to it each step;
    // without control it keeps nine tenths a step, so about 35% is left after ten steps.
    _onIceSpeedV3 = _doCurrent ? _onIceSpeedV3 + Vector3{_currentContol.dx, 0, _currentContol.dz} * _onIceSpeed
                               : _onIceSpeedV3 * 0.9f;
    move = _onIceSpeedV3;
  }
  MathVelocity(move);
  CheckOnGround();
}

void Person::SendStep(float clock) {
  // At most one record goes out per CONTROLTIME. SetSelfControl zeroes `_currentTime`, so a new
  // direction does not wait for the interval to run out.
  if (clock - _currentTime >= Setting::CONTROLTIME) {
    _currentTime = clock;
    if (_addForce) {
      _currentContol = SendSelfControl();
      _doCurrent = true;
    } else if (_doCurrent) {
      _doCurrent = false;
      // One last record goes out after a release. SetSelfCancelControl has cleared the direction
      // and set state 0, so the other clients see the character stop at its final position.
      if (_cancelControl) {
        _cancelControl = false;
        SendSelfControl();
      }
    }
  } else if (_aiControlCallback) {
    auto callback = _aiControlCallback;  // the robot may install its next decision while it runs
    callback();
  }
}

void Person::ReplayStep(float clock) {
  if (_dead) return;
  // A waiting record is replayed in this step, so a backlog drains one record per step; the
  // pacing only decides how long the last record stays in force when no new one comes.
  if (!_otherControlQueue.empty()) _currentTime = 0;
  if (clock - _currentTime >= Setting::CONTROLTIME) {
    _currentTime = clock;
    // No new record for a whole interval: the last one stops being in force and the character
    // stands until another arrives.
    if (_otherControlQueue.empty()) {
      _doCurrent = false;
      return;
    }
    _currentContol = _otherControlQueue.front();
    _otherControlQueue.pop_front();
    _doCurrent = true;
    Vector3 target{_currentContol.px, kGround, _currentContol.pz};
    // A negative state in a record leaves the animation as it is, and an unchanged state is not
    // set again.
    if (_currentContol.state >= 0 && _sc && _currentContol.state != _sc->GetState()) SetAnimState(_currentContol.state);
    Vector3 pos = transform()->position();
    // The distance doubles as the blend factor. A copy 0.5 units off moves half the way, 0.25
    // units; one that is 1 unit or more off is put on the target at once.
    float d = Vector3::Distance(pos, target);
    transform()->SetPosition(Vector3::Lerp(pos, target, engine::Clamp01(d)));
    transform()->SetRotation(engine::Quaternion::Euler(0, static_cast<float>(_currentContol.r), 0));
  }
}

void Person::FallStep() {
  // `_deadState` 1 means in play. 0 is a fall and 2 a blow; 3, the change into a ghost, has no
  // motion of its own here and only holds the control off.
  if (_deadState == 1) return;
  ++_aniFrame;
  _doCurrent = false;
  engine::Transform* t = transform();
  if (_deadState == 2 && _isSelf) {
    if (_startLow) {
      // The second increment of this step, so the count goes up by two: from 0 it reaches 10, the
      // HUD's jump, in the fifth step and 62, the first downward move, in the 31st. The slide then
      // speeds up with the square of `k`.
      ++_aniFrame;
      if (_aniFrame == 10)
        if (FightUI* hud = FightUI::Instance()) hud->Jump();
      if (_aniFrame >= 61) {
        float k = static_cast<float>(_aniFrame - 60);
        t->Translate({0, -0.002f * k * k * Step(), 0});
      }
      return;
    }
    FightUI* hud = FightUI::Instance();
    engine::Camera* camera = hud ? hud->CAMERA() : nullptr;
    engine::Transform* target = camera ? camera->transform()->Find("p") : nullptr;
    if (!target) return;
    Vector3 to = target->position() - t->position();
    // Within the square root of 10, about 3.16 units, of the camera's "p" point the approach ends
    // and the slide down the screen begins.
    if (to.sqrMagnitude() < 10) {
      SetAnimState(6);
      _startLow = true;
      _aniFrame = 0;
    } else {
      // At 100 units a second. A remaining distance shorter than one step is covered exactly, so
      // the character does not shoot past the point.
      float reach = 100 * Step();
      t->Translate(to.magnitude() <= reach ? to : to.normalized() * reach);
    }
  } else if (_deadState == 0) {
    // Steps 1 to 29 lift the character by 0.271 down to 0.009 units, about 4.06 in all, while the
    // animation speeds up to 20.43 times. Step 30 holds, and from 31 the drop mirrors the rise:
    // step 59 is back at the starting height and later steps go on below it.
    if (_aniFrame <= 29) {
      t->Translate({0, 0.28f - 0.009333333f * static_cast<float>(_aniFrame), 0});
      if (_ani) _ani->speed = 1 + 0.67f * static_cast<float>(_aniFrame);
    } else if (_aniFrame >= 31) {
      t->Translate({0, -0.009333333f * static_cast<float>(_aniFrame - 30), 0});
      if (_ani) _ani->speed = 1;
      if (_rb) _rb->velocity = {};
    }
  }
}

// ---------------------------------------------------------------- creation and identity

void Person::SetID(const std::string& id, bool self) {
  _uid = id;
  _isSelf = self;
  // The local player's lock is left alone here; LockSelfControl lifts it once the game has
  // started.
  if (!self) _lockControl = false;
  // Remembered as the layer to return to, because protection and being out move the object to
  // "NULL" for a while.
  _oldLayer = Layer(self ? "SELF" : "PERSON");
}

void Person::InitLayer(int layer) {
  gameObject()->layer = layer;
  _oldLayer = layer;
}

void Person::SetOldLayer() { gameObject()->layer = _oldLayer; }

// The given height is ignored and the character is put at ground height. The foot ring is made for
// the local player only, which is why `_isSelf` must already be right.
void Person::Init(float x, float, float z, const STUIdMat& skin) {
  _initPos = {x, kGround, z};
  transform()->SetPosition(_initPos);
  _deadPos = _initPos;
  _skin = skin;
  if (!_isSelf) return;
  if (const engine::Template* round = LoadRes("peoplefoot")) {
    GameObject* ring = engine::Instantiate(*round, transform());
    ring->transform()->SetLocalPosition({});
    ring->transform()->SetLocalRotation({});
    _selfRound = ring;
  }
}

void Person::SetAI(::AI* ai) {
  _ai = ai;
  if (ai) ai->ResetPersonType();
}

void Person::SetAI() { SetAI(GetComponent<::AI>()); }

bool Person::AI() const { return static_cast<bool>(_ai); }

void Person::RoomStart() {
  _ranklist = RankingList::Instance();
  // Without a ranking list no foot effects are made; FollowRunEffect then finds empty handles and
  // shows nothing.
  if (_ranklist) SetRunEffect();
  LockSelfControl(false);
  _begin = true;
}

void Person::SetRunEffect() {
  engine::Transform* tw = transform()->Find("TW");
  _twPos = tw ? tw->gameObject() : nullptr;
  Vector3 at = tw ? tw->position() : transform()->position();
  auto make = [at](const engine::Template* source) -> GameObject* {
    return source ? engine::Instantiate(*source, at, engine::Quaternion{}) : nullptr;
  };
  _newEff = make(_footEffect.get());
  _ghostnewEff = make(LoadRes("People_2.0/RunEffects_2.0/er_r_ghost"));
  _oneEff = make(LoadRes("People_2.0/RunEffects_2.0/numberOne"));
}

void Person::LockSelfControl(bool lock) {
  // Only ever lifts the lock: with `lock` true, or before the game has started, it changes
  // nothing.
  if (lock || !GameStarted()) return;
  _lockControl = false;
  SetPersonState(0);
  _showFollow = true;
}

void Person::SetPersonState(int state) {
  if (state == 1) {
    // Protecting an already protected character changes nothing, so the blinking does not jump
    // back to its first opacity.
    if (_shine) return;
    engine::Log::Info("SetPersonState 1 " + gameObject()->name);
    TransShow(1);
    _lockControl = true;
    _shine = true;
    _alphaNum = 0.2f;
    SetAnimState(0);
    SetYaw(180);
    // On "NULL" the character does not count as touched: Touchable accepts only the "PERSON", "AI"
    // and, for robots, "SELF" layers.
    gameObject()->layer = Layer("NULL");
    SetBodyLayer(Layer("NULL"));
  } else if (state == 0) {
    _shine = false;
    TransShow(0);
    // SetDead switches the trigger off, and this is where it comes back on.
    if (engine::SphereCollider* trigger = Trigger()) trigger->SetEnabled(true);
    gameObject()->layer = _oldLayer;
    // A ghost's model goes on the "GHOST" layer while the character object itself keeps its own.
    // `_isGhost` must therefore be up to date before this runs.
    SetBodyLayer(_isGhost ? Layer("GHOST") : _oldLayer);
    _currentSpeed = Setting::MAX_SPEED;
    if (GameStarted()) _lockControl = false;
    if (_rb) _rb->isKinematic = false;
    SetYaw(180);
  }
}

// ---------------------------------------------------------------- control

void Person::SetSelfControl(float x, float y) {
  if (_dead || _lockControl || gameObject()->GetComponent<StopPerson>()) return;
  _currentTime = 0;
  _addForce = true;
  // `_directSaved` holds the world x in x and the world z in y. A reversed character has both
  // negated, so (0.5, 1) is kept as (-0.5, -1).
  _directSaved = _reverse ? Vector3{-x, -y, 0} : Vector3{x, y, 0};
  // State 3, a skill used while moving, is not cut short; AnimalSkill puts the character back to
  // state 1 when its time is up.
  if (_sc && _sc->GetState() != 3) SetAnimState(1);
}

void Person::SetAISelfControl(float x, float y, std::function<void()> callback) {
  SetSelfControl(x, y);
  // Stored even when SetSelfControl has refused the direction, so a robot that is locked or out
  // still has a next decision waiting.
  _aiControlCallback = std::move(callback);
}

void Person::SetSelfCancelControl() {
  _directSaved = {};
  _otherControlQueue.clear();
  if (_addForce) {
    _addForce = false;
    if (!_dead) {
      SetAnimState(0);
      // Only asks for the stop record; SendStep sends it when the interval is over. It is not
      // asked for when no direction was held or the character is out.
      _cancelControl = true;
    }
  }
  if (_rb) _rb->velocity = {};
}

STUCONTROL Person::SendSelfControl() {
  Vector3 dir = _directSaved.normalized();
  Vector3 pos = transform()->position();
  float yaw = transform()->eulerAngles().y;
  // Brings the yaw into 0 up to 360 before it is cut to a whole number: -90 becomes 270.
  yaw = std::fmod(yaw, 360.0f);
  if (yaw < 0) yaw += 360;
  STUCONTROL record(_sc ? _sc->GetState() : 0, dir.x, dir.y, 0, pos.x, pos.z, static_cast<int>(yaw), RecordTime());
  const std::string text = record.GetString();
  // The text is parsed back so that the sender counts its step from the rounded values the
  // receivers get. A record that could not be relayed is not counted here either, which keeps the
  // step counts of the clients equal.
  if (Relay(text)) TakeRecord(STUCONTROL(text));  // the record as the other clients read it
  return record;
}

// Records carry their time in milliseconds and receivers drop one that is not newer than the last
// one they took, so two records of one physics step (a held direction, then a blow placing the
// character) must not carry one time: the later goes out a millisecond on.
float Person::RecordTime() const {
  const float now = Clock();
  // With 12.345 as the last time, a clock of 12.3452 rounds to 12.345, which is not newer, so the
  // record goes out as 12.346.
  return std::round(now * 1000) / 1000 > _lastTime ? now : _lastTime + 0.001f;
}

// Each client moves its copy of a character by itself between two records, and its tiles move,
// fall and come back at slightly different times, so nothing a client holds of its own may
// decide a step. A breaking tile therefore counts the steps the control records alone make: the
// controlling client counts each record it sends, every other client each one it receives; the
// same records, taken in the same time order and read against the map's places of the tiles.
bool Person::TakeRecord(const STUCONTROL& record) {
  // Written as a negated "greater" so that a time that is not a number is refused too. A refused
  // record leaves the clock and the step count untouched.
  if (!(record.time > _lastTime)) return false;
  _lastTime = record.time;
  _lastTakenAt = engine::Time::time();
  _lastTakenWall = WallSeconds();
  _aheadDrops = 0;
  GroundManager* gm = GroundManager::Instance();
  if (!gm) return true;
  std::string name = gm->TileHomeAt(record.px, record.pz);
  // Further records on the same tile add no step; leaving it and coming back does, since only the
  // last tile's name is kept.
  if (name == _stepGroundName) return true;
  _stepGroundName = std::move(name);
  gm->CountStep(_stepGroundName);
  return true;
}

// Taking a record stamped far ahead would raise `_lastTime` and make the ordinary records after it
// look stale. With a last time of 20 taken 2 seconds ago, a record of 30 is 8 seconds ahead and is
// dropped, while one of 26 is 4 ahead and passes.
bool Person::RunsFarAhead(const STUCONTROL& record) {
  if (_lastTime == 0) return false;  // the first record sets the sender's clock
  // The larger of the two elapsed times counts, so after a stalled frame, where the game clock
  // lags, honest records are not taken for early ones.
  const double since = std::max(engine::Time::time() - _lastTakenAt, WallSeconds() - _lastTakenWall);
  const double ahead = record.time - (_lastTime + since);
  if (ahead <= kMaxAhead) return false;
  // Warns at the 1st, 101st, 201st drop in a row and so on; an accepted record starts the count
  // again.
  if (_aheadDrops++ % 100 == 0)
    engine::Log::Warning("Person " + _uid + ": control record " + std::to_string(static_cast<long long>(ahead)) +
                         " s ahead of its sender's clock dropped (" + std::to_string(_aheadDrops) + " in a row)");
  return true;
}

void Person::SetOtherControl(const std::string& text) {
  STUCONTROL record(text);
  // The local player's steps are counted when its records are sent, so these are queued with
  // neither the time checks nor a step.
  if (_isSelf) {
    _otherControlQueue.push_back(record);
    return;
  }
  if (RunsFarAhead(record)) return;
  if (!TakeRecord(record)) {
    engine::Counters::Get().AddStale();
    return;
  }
  _lastRecordAt = engine::Time::time();
  _lastRecordPos = {record.px, kGround, record.pz};
  _otherControlQueue.push_back(record);
}

void Person::ForgetRecordTimes() {
  // Zero makes the next record count as the sender's first, which RunsFarAhead lets through
  // whatever its time.
  _lastTime = 0;
  _lastTakenAt = _lastTakenWall = 0;
}

engine::Counters::Remote Person::RecordFigures() const {
  // An age of -1 stands for no record received yet. The distance is measured flat, with both
  // points at ground height, so a lifted character is not reported as off its place.
  engine::Counters::Remote r{_uid, -1, 0};
  if (_lastRecordAt < 0) return r;
  r.recordAge = engine::Time::time() - _lastRecordAt;
  const Vector3 p = transform()->position();
  r.distance = Vector3::Distance({p.x, kGround, p.z}, _lastRecordPos);
  return r;
}

void Person::SetMovePos(float x, float y, float z) {
  // With the direction cleared, the record sent below carries the new place and no movement.
  _directSaved = {};
  transform()->SetPosition({x, y, z});
  if (Controlled()) _currentContol = SendSelfControl();
  _doCurrent = true;
}

Vector3 Person::AddMove() {
  float dx = _currentContol.dx, dz = _currentContol.dz;
  // Without a direction there is no heading to turn to, so the character keeps its rotation.
  if (dx == 0 && dz == 0) return {};
  // The modifiers add up instead of multiplying: glue at -0.5 and a pick-up bonus of 0.2 would
  // give 0.7.
  float k = 1 + _outSpeed;
  if (_haveFish) k += _pickupSpeed;
  if (_onGlue) k += _onGluespeed;
  if (_isGhost) k += _ghostSpeedAdd;
  float force = Setting::GetInstance().FORCE();
  engine::Quaternion target = engine::Quaternion::LookRotation({dx, 0, dz});
  // A character with a fish on it turns at a third of the speed.
  float turn = Step() * Setting::TURNSPEED / (_fish ? 3.0f : 1.0f);
  transform()->SetRotation(engine::Quaternion::Slerp(transform()->rotation(), target, turn));
  return {k * dx * force, 0, k * dz * force};
}

void Person::MathVelocity(Vector3 move) {
  if (!Logic::Instance() || move == Vector3{}) return;
  // `move` is the distance of one step, not a speed per second, so the cap is in units per step.
  // The direction is kept and only the length is cut.
  if (move.magnitude() > _currentSpeed) move = move.normalized() * _currentSpeed;
  transform()->Translate(move);
}

void Person::CheckOnGround() {
  engine::RaycastHit hit;
  Vector3 pos = transform()->position();
  // The ray starts one unit above the character, so ground level with its origin is still hit.
  if (engine::Physics::Raycast(pos + Vector3{0, 1, 0}, {0, -1, 0}, hit, 20, engine::LayerMask::GetMask({"GROUND"}))) {
    const std::string& name = hit.collider->gameObject()->name;
    // Works by the tile's object name: "b" is ice and "j" is glue. Moving between tiles of one
    // name changes nothing and is not reported.
    if (name != _onGroundName) {
      bool ice = name == "b";
      if (ice != _onIce) {
        _onIce = ice;
        // Stepping on ice starts a glide along the facing direction at one and a half times
        // `_currentSpeed` scaled by the step time. Leaving the ice drops it.
        _onIceSpeedV3 = ice ? transform()->forward() * (_currentSpeed * Step() * 1.5f) : Vector3{};
      }
      _onGlue = name == "j";
      std::string old = _onGroundName;
      _onGroundName = name;
      if (Logic* logic = Logic::Instance()) logic->ChangeOnGround(this, old, name);
    }
    _flyTime = 0;
    // The last place with ground below, used later as the centre for coming back and for the
    // dropped gold.
    _deadPos = pos;
    // The body has no gravity (its only collider is a trigger): a character lifted above the
    // ground, as by a bump, comes back down to it.
    float floor = std::max(hit.point.y, kGround);
    if (!_dead && pos.y > floor) transform()->SetPosition({pos.x, std::max(floor, pos.y - kLandSpeed * Step()), pos.z});
    return;
  }
  if (!Controlled()) return;  // a remote character's drop arrives as a record
  // The time without ground adds up and any ground sets it back to zero, so a short gap between
  // tiles does not count as a fall.
  _flyTime += Step();
  if (_flyTime <= _flyTimeMax) return;
  SetDead(0, {});
  ++_dropNum;
  if (_reverse) {
    ++_reDropNum;
    if (_isBlind) ++_blindDropNum;
  }
}

void Person::FollowRunEffect() {
  if (!_showFollow) return;
  auto show = [this](const engine::Ref<GameObject>& effect, bool active, bool turn = false) {
    GameObject* e = effect.get();
    if (!e) return;
    e->SetActive(active);
    if (!active || !_twPos) return;
    e->transform()->SetPosition(_twPos->transform()->position());
    if (turn) e->transform()->SetRotation(_twPos->transform()->rotation());
  };
  // A hidden character's effects would give it away, so the other clients show none; its own
  // player still sees them.
  if (_isHide && !_isSelf) {
    show(_newEff, false);
    show(_ghostnewEff, false);
    show(_oneEff, false);
  } else if (_isGhost) {
    show(_newEff, false);
    show(_oneEff, false);
    show(_ghostnewEff, true);
  } else {
    // Being first is not enough: at least one gold is needed, so nobody is marked while all stand
    // at zero.
    bool leader = _ranklist && RankingList::GetPersonIndex(_uid) == 0 && RankingList::GetHeadInfo(_uid).gold >= 1;
    show(_oneEff, leader);
    show(_ghostnewEff, false);
    show(_newEff, true, true);
  }
}

void Person::PushMoveEffectTimerId(int id) {
  if (std::find(_moveTimeList.begin(), _moveTimeList.end(), id) == _moveTimeList.end()) _moveTimeList.push_back(id);
}

void Person::RemoveMoveEffectTimerId(int id) {
  if (auto it = std::find(_moveTimeList.begin(), _moveTimeList.end(), id); it != _moveTimeList.end())
    _moveTimeList.erase(it);
}

void Person::Freeze(int on) {
  if (_ani) _ani->speed = on == 1 ? 0.0f : 1.0f;
}

void Person::ChangeColliderSize(float size) {
  if (engine::SphereCollider* trigger = Trigger()) {
    // Centre height and radius are equal, so the sphere always rests on the character's origin:
    // size 1 gives 0.6 for both, size 2, with a fish, 1.2.
    trigger->center = {0, 0.6f * size, 0};
    trigger->radius = 0.6f * size;
  }
}

void Person::AnimalSkill() {
  if (!_sc) return;
  // State 3 is the skill in motion and 2 the one at rest. After 0.6 seconds 3 leads back to 1 and
  // 2 to 0, and a character that has started running in between stays in 1.
  SetAnimState(_sc->GetState() != 0 ? 3 : 2);
  After(0.6f, [](Person& p) {
    int state = p._sc ? p._sc->GetState() : 0;
    p.SetAnimState(state == 3 || state == 1 ? 1 : 0);
  });
}

// ---------------------------------------------------------------- out and back

void Person::SetDead(int state, Vector3 direction) {
  if (!_dead && (state == 0 || state == 2)) SoundCom::PlayEffect(state == 0 ? "Fall" : "BlowAway");
  if (state != 1) {
    ++_lifeLostNum;
    if (engine::SphereCollider* trigger = Trigger()) trigger->SetEnabled(false);
    ClearAllEffect();
    if (_isInGrass) InGrass(false, _inGrassName);
    SetLost(false);
    _lockControl = true;
  }
  _deadState = state;
  auto countBoom = [this] {
    ++_boomNum;
    if (_reverse) ++_reBoomNum;
    if (_isBlind) ++_blindBoomNum;
  };
  if (_isSelf) {
    if (_dead) return;
    if (_haveFish)
      if (ConnectionCenter* cc = ConnectionCenter::Instance()) cc->PickDownBox(_uid, "9");
    _roundType = 1;
    if (state == 0) {
      SetAnimState(8);
      _aniFrame = 0;
      if (_rb) _rb->isKinematic = true;
    } else if (state == 2) {
      SetAnimState(4);
      countBoom();
      // Called while `_dead` is still false, so the fish lands near the present position and not
      // near `_deadPos`.
      if (_fish) DropSign();
      _aniFrame = 0;
      _startLow = false;
      FightUI* hud = FightUI::Instance();
      if (engine::Camera* camera = hud ? hud->CAMERA() : nullptr) {
        Vector3 to = camera->transform()->position() - transform()->position();
        // Turns the character to the camera about the vertical axis only. Straight above or below
        // it there is no heading, and the rotation stays.
        if (to.x != 0 || to.z != 0) transform()->SetRotation(engine::Quaternion::LookRotation({to.x, 0, to.z}));
      }
      if (_selfRound) _selfRound->SetActive(false);
    } else {
      SetAnimState(10);
    }
    _dead = true;
    // Starts the timers that bring the character back; no other call on this path clears `_dead`
    // again.
    AfterReLife(true);
    gameObject()->layer = Layer("NULL");
    if (ConnectionCenter::Instance()) {
      Relay(STUDEAD(state, direction.x, direction.z, Clock()).GetString());
      ClearAllEffectTimer();
    }
    DropGold();
    return;
  }
  // A robot is out on the client that drives it; the others learn it from its death record, as
  // they learn the local player's (their copies never drop out by themselves).
  if (AI() && !_dead && (state == 0 || state == 2)) Relay(STUDEAD(state, direction.x, direction.z, Clock()).GetString());
  // Waiting records date from before the change; replayed after a revival they would pull the copy
  // away from its new place.
  _otherControlQueue.clear();
  if (state == 0) {
    _aniFrame = 0;
    _dead = true;
    gameObject()->layer = Layer("NULL");
    SetAnimState(8);
    if (AI()) AfterReLife(true);
  } else if (state == 1) {
    _dead = false;
    SetPersonState(1);
    SetYaw(180);
    // The flight sets the height itself every frame, so it has to end before the character is
    // placed.
    EndFlight();
    transform()->SetPosition({direction.x, kGround, direction.z});
    // The controlling client's protection lasts from second 3 to second 4 of AfterReLife, and its
    // record of coming back goes out at 3. One second here therefore ends at about the same time.
    After(1, [](Person& p) { p.SetPersonState(0); });
  } else if (state == 2) {
    if (_fish) DropSign();
    countBoom();
    _aniFrame = 0;
    _startLow = false;
    _dead = true;
    _deadPos = transform()->position();
    gameObject()->layer = Layer("NULL");
    _roundType = 1;
    SetAnimState(4);
    EndFlight();
    _dc = gameObject()->AddComponent<DusCom>();
    // 15 units over the 45 frames of the arc, a third of a unit per frame.
    _dc->StartDus(15, direction);
    if (AI()) AfterReLife(true);
  }
}

// The flight's component goes only at the end of the frame: switched off now, it moves the
// character no more in this frame, where a revival may have placed it.
void Person::EndFlight() {
  for (DusCom* dc : gameObject()->GetComponents<DusCom>()) {
    dc->SetEnabled(false);
    engine::Destroy(dc);
  }
}

void Person::Bom(GameObject* bomb) {
  if (!bomb) return;
  Relay(STUBOM(bomb->name, Clock()).GetString());
  // The blow follows the bomb's forward axis, whichever side of it the character stands on.
  SetDead(2, bomb->transform()->forward());
}

void Person::BeHite(GameObject*, int hurtnum, Vector3 forward) {
  if (MyTimeManager* timers = MyTimeManager::Instance()) {
    engine::Ref<Person> self(this);
    // The knock-back is spread over five ticks, each a tenth of `forward` backwards and relative
    // to the character's own facing, half of `forward` in all. The handle is tested on every tick
    // because the character may go in between.
    int id = timers->CreateTimer(0, 5, 0, [self, forward](int, const std::any&) {
      Person* p = self.get();
      if (!p) return;
      engine::Transform* t = p->transform();
      t->Translate(t->TransformDirection(forward * -0.1f));
      if (p->_ani) p->_ani->SetInteger("state", 0);
    });
    timers->StartTimer(id);
  }
  SoundCom::PlayEffect("Hit");
  _lifeNum -= hurtnum;
  if (_lifeNum <= 0) SetDead(2, forward);
}

// The items and buffs go at once, the character is back in play but protected after 3 seconds, and
// the protection ends after 4. `changepos` is false for the change into a ghost, which stays where
// it is.
void Person::AfterReLife(bool changepos) {
  _lifeNum = 10;
  ClearBuff();
  ClearItem();
  After(3, [changepos](Person& p) {
    p.transform()->SetLocalScale(Vector3::one());
    p.EndFlight();
    p._dead = false;
    // Stops FallStep from moving the character any further.
    p._deadState = 1;
    if (changepos) p.transform()->SetPosition(p.NearSafePos(p._deadPos, 2));
    p.SetYaw(180);
    p.SetPersonState(1);
    if (p.Controlled()) {
      // Sends the place actually chosen, since the other clients set their copy there instead of
      // searching for a free spot.
      Vector3 at = p.transform()->position();
      p.Relay(STUDEAD(1, at.x, at.z, Clock()).GetString());
    }
    if (p._selfRound) p._selfRound->SetActive(true);
  });
  After(4, [](Person& p) {
    p.SetPersonState(0);
    p.CheckOnGround();
    // Ending the protection has made the character opaque, so hiding and grass must be applied
    // again; for all characters, because what the local player sees in the grass depends on where
    // it stands itself.
    for (Person* other : Participants()) other->SetShow(0);
  });
  ClearAllEffectTimer();
}

void Person::SetGhost(bool isGhost) {
  if (isGhost == _isGhost) return;
  engine::Log::Info(_uid + " ---------------SetGhost " + (isGhost ? "True" : "False"));
  if (isGhost) SoundCom::PlayEffect("GhostChange");
  ++_lifeLostNum;
  ClearAllEffectTimer();
  // `_touchOtherList` holds the touches going on now, the other list everyone touched in this
  // spell as a ghost. The HUD rings are removed through the latter, so one whose touch has already
  // ended goes as well.
  _touchOtherList.clear();
  if (FightUI* hud = FightUI::Instance())
    if (Room* room = Room::Instance())
      for (const STUTOUCH& touched : _touchOtherALLList)
        if (auto it = room->_personDic.find(touched.uid); it != room->_personDic.end() && it->second.obj)
          hud->RemoveTimeRound(it->second.obj.get());
  _touchOtherALLList.clear();
  ClearBuff();
  ClearItem();
  engine::Transform* body = transform()->Find("body");
  engine::Transform* ghost = transform()->Find("ghost");
  if (isGhost) {
    _ghostTimeStart = Clock();
    ++_ghostNum;
    _canPickupGold = false;
    _deadState = 3;
    _dead = true;
    _lockControl = true;
    AfterReLife(false);
    if (body) body->gameObject()->SetActive(false);
    // The ghost model is made on the first change and afterwards only switched on and off. A new
    // one takes over the body's local place, rotation and scale.
    if (ghost) {
      ghost->gameObject()->SetActive(true);
    } else if (const engine::Template* model = LoadRes("People_2.0/m_r_ghost")) {
      GameObject* made = engine::Instantiate(*model, transform());
      made->name = "ghost";
      ghost = made->transform();
      if (body) {
        ghost->SetLocalPosition(body->localPosition());
        ghost->SetLocalRotation(body->localRotation());
        ghost->SetLocalScale(body->localScale());
      }
    }
    _body = ghost ? ghost->gameObject() : nullptr;
    _ani = _body ? _body->GetComponent<engine::Animator>() : nullptr;
    SetAnimState(_currentContol.state);
    if (_ani) _ani->speed = 1;
    // The mesh handles still point at the model just switched off, so they are looked up again now
    // that `_body` has changed.
    FindMeshes();
    // Set before SetPersonState, which picks the materials and the body's layer by this flag.
    _isGhost = true;
    SetPersonState(1);
  } else {
    _ghostTimeLen += Clock() - _ghostTimeStart;
    _canPickupGold = true;
    if (ghost) ghost->gameObject()->SetActive(false);
    if (body) body->gameObject()->SetActive(true);
    _body = body ? body->gameObject() : nullptr;
    _ani = _body ? _body->GetComponent<engine::Animator>() : nullptr;
    _currentContol.state = 0;
    SetAnimState(0);
    if (_ani) _ani->speed = 1;
    FindMeshes();
    _isGhost = false;
    SetPersonState(0);
  }
  if (::AI* ai = _ai.get()) ai->ResetPersonType();
}

void Person::DropGold() {
  int g = RankingList::GetHeadInfo(_uid).gold / 2;
  engine::Log::Info("DropGold " + std::to_string(g));
  // Both divisions round down. If GOLDNUM were 10, a character with 75 gold would lose half, 37,
  // as 3 piles, and 7 would stay with it.
  int n = g / ToolManager::GOLDNUM;
  GroundManager* gm = GroundManager::Instance();
  ToolManager* tm = ToolManager::Instance();
  if (n <= 0 || !gm || !tm) return;
  for (const Vector3& pos : gm->GetRelifeNearPos(_deadPos, n, 2)) {
    int id = tm->SetLogicGold(pos, ToolManager::GOLDNUM, _uid);
    if (ConnectionCenter* cc = ConnectionCenter::Instance())
      cc->PickDownGold(_uid, ToolManager::GOLDNUM, std::to_string(id), _uid, [](const std::string& uid) {
        // The ranking is lowered only in this callback, one pile at a time.
        if (RankingList* ranking = RankingList::Instance()) ranking->SetPlayerInfo(uid, -ToolManager::GOLDNUM);
      });
    Relay(STUTHROW(_uid, ToolManager::GOLDNUM, pos.x, pos.z, "", Clock()).GetString());
  }
}

// ---------------------------------------------------------------- items and effects

void Person::ReceiveItem(int id) {
  // Item keys are one above the received id, so 4 is looked up as 5. The largest int has no
  // successor and is turned into the empty mark instead of overflowing.
  const int key = id < INT_MAX ? id + 1 : -1;  // -1 is no item
  if (!ItemConfig::Instance().HaveItem(key)) {
    if (ConnectionCenter* cc = ConnectionCenter::Instance()) cc->Logout("ItemConfig not contain " + std::to_string(id));
    return;
  }
  if (!AI())
    if (FightUI* hud = FightUI::Instance()) {
      STUItemConfig item = ItemConfig::Instance().GetItem(key);
      // Has to run before the slot is filled, since the button is chosen by the same test. With
      // slot 1 taken the item goes into slot 2, replacing what is there.
      hud->InitSkillBtn(_itemId1 == -1 ? 1 : 2, item.icon, item.bullet);
    }
  (_itemId1 == -1 ? _itemId1 : _itemId2) = key;
}

void Person::UseItem(int index) {
  int& slot = index == 1 ? _itemId1 : _itemId2;
  if (_dead || _lockControl || slot == -1) return;
  int itemId = slot;
  gameObject()->SetActive(true);
  // The count becomes part of the skill's name, so the third use by "abc" is "abc3". DoAction
  // counts in step with it on the other clients, which gives the same skill the same name
  // everywhere.
  ++_useSkillIndex;
  AnimalSkill();
  if (SkillSystem* skills = SkillSystem::Instance()) skills->UseSkill(this, itemId, _uid + std::to_string(_useSkillIndex));
  Relay(STUACTION(_uid, 1, itemId, 0, 0, Clock()).GetString());
  if (AI()) {
    slot = -1;
  } else {
    FightUI* hud = FightUI::Instance();
    // The HUD reports shots left, so the slot keeps its item. Robots do not ask and lose the item
    // on its first use.
    if (hud && hud->UseSkill(index)) return;  // shots remain
    slot = -1;
  }
  engine::SphereCollider* trigger = Trigger();
  if (!trigger) return;
  // A slot has just become free. A box the character already stands in would send no new enter
  // event, so the first collider found within one unit is offered the touch again.
  for (engine::Collider* near : engine::Physics::OverlapSphere(transform()->position(), 1, engine::LayerMask::GetMask({"ITEM"}))) {
    if (BoxTouch* box = near->GetComponent<BoxTouch>()) box->Touch(*trigger);
    break;
  }
}

int Person::HaveTool() const { return _itemId1 != -1 ? 1 : (_itemId2 != -1 ? 2 : 0); }

void Person::DoAction(const std::string& text) {
  STUACTION action(text);
  // Type 1 is the use of an item, as UseItem sends it; other types are ignored.
  if (action.type != 1) return;
  ++_useSkillIndex;
  AnimalSkill();
  if (SkillSystem* skills = SkillSystem::Instance())
    skills->UseSkill(this, action.param1, _uid + std::to_string(_useSkillIndex));
  if (!_hudItems) return;
  // The slot of the item used counts one use off, as the local player's does.
  const int index = _itemId1 == action.param1 ? 1 : _itemId2 == action.param1 ? 2 : 0;
  if (index == 0) return;
  FightUI* hud = FightUI::Instance();
  if (!hud || !hud->UseSkill(index)) (index == 1 ? _itemId1 : _itemId2) = -1;
}

void Person::ClearItem() {
  _itemId1 = -1;
  _itemId2 = -1;
  if (_isSelf || _hudItems)
    if (FightUI* hud = FightUI::Instance()) hud->ActiveSkillBtn(false);
}

void Person::ClearBuff() {
  for (auto& c : gameObject()->components())
    for (const char* type : kBuffTypes)
      if (c->typeName() == type) engine::Destroy(c.get());
}

void Person::ClearAllEffect() {
  engine::Transform* tx = transform()->Find("TX");
  if (!tx) return;
  for (int i = 0; i < tx->childCount(); ++i) {
    engine::Transform* slot = tx->GetChild(i);
    // Only what hangs in the slots below "TX" goes; the slots stay for later effects.
    for (int j = 0; j < slot->childCount(); ++j) engine::Destroy(slot->GetChild(j)->gameObject());
  }
}

void Person::ClearAllEffectTimer() {
  for (Effect* effect : gameObject()->GetComponents<Effect>()) engine::Destroy(effect);
  if (MyTimeManager* timers = MyTimeManager::Instance())
    for (int id : _moveTimeList) timers->CloseTimer(id);
  _moveTimeList.clear();
}

// ---------------------------------------------------------------- visibility

void Person::TransShow(int trans) {
  if (_isGhost) {
    if (_smr) {
      _smr->material = trans == 1 ? "DynamicLoad/ghost_alpha" : "DynamicLoad/ghost";
      // The opacity has to be set along with the material: the opaque ghost needs 1 again after a
      // fade or blinking.
      _smr->color.a = trans == 1 ? kAlphaMaterialDefault : 1.0f;
    }
  } else if (trans == 1) {
    SetAlpha(0.02f);
    SetSkinMaterials("_alpha");
  } else {
    FindMeshes();
    // Also puts the opacity back to 1, ending whatever a fade or blinking left behind.
    SetSkinMaterials("");
  }
  _isLooked = true;
}

void Person::SetLost(bool lost) {
  TransShow(0);
  ShowOutline(false);
  // Must follow ShowOutline, which switches the meshes on. `_isLooked` is likewise set last,
  // because TransShow makes it true.
  SetMeshesActive(!lost);
  if (engine::Transform* tx = transform()->Find("TX")) tx->gameObject()->SetActive(!lost);
  _isLooked = !lost;
}

void Person::ShowOutline(bool show) {
  SetMeshesActive(true);
  // Where no "ShaderGlow" is registered the outline is skipped, though the meshes have been
  // switched on all the same.
  if (!_body || !engine::Registry::Get().Find("ShaderGlow")) return;
  engine::Component* glow = nullptr;
  for (auto& c : _body->components())
    if (c->typeName() == "ShaderGlow") glow = c.get();
  if (!glow) glow = _body->AddComponent("ShaderGlow");
  if (glow) glow->SetEnabled(show);
}

void Person::SlowChangeHide(float begin, float end, std::function<void()> callback) {
  SetMeshesActive(true);
  SetAlpha(begin);
  if (_isGhost) {
    if (_smr) _smr->material = "DynamicLoad/ghost_alpha";
  } else {
    SetSkinMaterials("_alpha");
  }
  // Set again because SetSkinMaterials has put the opacity to 0.5, which would show for one step
  // as a jump.
  SetAlpha(begin);
  _perChange = (end - begin) * 0.05f;
  // SetShow starts its fades from `_currentAlpha`, so one that interrupts another goes on from the
  // opacity reached.
  _currentAlpha = _beginAlpha = begin;
  _endAlpha = end;
  _endCallback = std::move(callback);
  _changeAlpha = true;
}

// Hiding goes before grass. The local player's own character turns translucent in either, while
// other characters vanish, unless they share a patch of grass with the local player. 1 asks for a
// fade, other values switch at once, and a character that is out is left alone.
void Person::SetShow(int showEffect) {
  if (_dead) return;
  bool fade = showEffect == 1;
  engine::Ref<Person> self(this);
  auto then = [self](auto action) {
    return [self, action] {
      if (Person* p = self.get()) action(*p);
    };
  };
  if (_isSelf) {
    if (_isHide) {
      if (fade) SlowChangeHide(_currentAlpha, 0.2f, then([](Person& p) { p.TransShow(1); }));
      else TransShow(1);
    } else if (_isInGrass) {
      TransShow(1);
    } else if (fade) {
      SlowChangeHide(_currentAlpha, 1, then([](Person& p) { p.TransShow(0); }));
    } else {
      TransShow(0);
    }
    ShowOutline(_isInGrass);
    return;
  }
  if (_isHide) {
    if (fade) SlowChangeHide(_currentAlpha, 0, then([](Person& p) { p.SetLost(true); }));
    else SetLost(true);
  } else if (_isInGrass) {
    Person* local = LocalPerson();
    bool together = false;
    // One common patch is enough: with the local player in "g1" and "g3" and the other in "g3",
    // the other is shown translucent and outlined.
    if (local)
      for (const std::string& name : _ingrassList)
        if (std::find(local->_ingrassList.begin(), local->_ingrassList.end(), name) != local->_ingrassList.end())
          together = true;
    if (together) {
      ShowOutline(true);
      TransShow(1);
      SetMeshesActive(true);
    } else {
      SetLost(true);
    }
  } else if (fade) {
    SlowChangeHide(_currentAlpha, 1, then([](Person& p) {
      p.SetLost(false);
      engine::Log::Info("jian xian end " + std::to_string(p._currentAlpha));
    }));
    engine::Log::Info("jian xian  " + std::to_string(_beginAlpha) + " " + std::to_string(_endAlpha) + " " +
                      std::to_string(_perChange) + " " + std::to_string(_currentAlpha));
  } else {
    SetLost(false);
  }
}

void Person::SetHide(bool hide) {
  _isHide = hide;
  SetShow(1);
}

// Patches may overlap, so each name is kept once and the character stays in the grass until the
// last one is left. After entering "g1" and "g2" and leaving "g2" it is still hidden by "g1".
void Person::InGrass(bool isIn, const std::string& name) {
  auto it = std::find(_ingrassList.begin(), _ingrassList.end(), name);
  if (isIn) {
    if (it == _ingrassList.end()) _ingrassList.push_back(name);
    _isInGrass = true;
    _inGrassName = name;
  } else {
    if (it != _ingrassList.end()) _ingrassList.erase(it);
    else engine::Log::Write(engine::LogLevel::Error, "Error " + name, engine::LogTo::NotTerminal);  // a diagnostic
    if (_ingrassList.empty()) {
      _isInGrass = false;
      _inGrassName.clear();
    }
  }
  // A move of the local player changes whom it can see, so every participant is refreshed and not
  // just this one.
  for (Person* p : Participants()) p->SetShow(0);
  gameObject()->SetActive(true);
}

// ---------------------------------------------------------------- touches and fish

void Person::TriggerEnter(GameObject* other) {
  Room* room = Room::Instance();
  // Only the client controlling this character acts on its touches; the others learn of them
  // through records.
  if (!other || !room || !Controlled()) return;
  if (room->_roomType == ERoomType::whale) {
    WhaleBump(*other);
    return;
  }
  if (Person* touched = _isGhost ? Touchable(*other) : nullptr) GhostTouchEnter(*touched);
}

void Person::TriggerExit(GameObject* other) {
  Room* room = Room::Instance();
  if (!other || !room || !Controlled() || room->_roomType != ERoomType::ghost || !_isGhost) return;
  if (Person* touched = Touchable(*other)) GhostTouchExit(*touched);
}

Person* Person::Touchable(GameObject& other) const {
  int layer = other.layer;
  // "SELF" counts for robots only: for a ghost played here, that layer is its own.
  bool counts = layer == Layer("PERSON") || layer == Layer("AI") || (AI() && layer == Layer("SELF"));
  return counts ? other.GetComponent<Person>() : nullptr;
}

void Person::GhostTouchEnter(Person& other) {
  const std::string uid = other._uid;
  _touchOtherList.push_back({uid, 0});
  if (std::none_of(_touchOtherALLList.begin(), _touchOtherALLList.end(), [&](const STUTOUCH& t) { return t.uid == uid; }))
    _touchOtherALLList.push_back({uid, 0});
  // The second value tells who began the touch, 1 for a robot and 2 for a player; GhostTouchExit
  // sends 3 for its end.
  Relay(STUTIME(uid, AI() ? 1 : 2, 0, 0, Clock()).GetString());
  FightUI* hud = FightUI::Instance();
  if (!hud) return;
  engine::Ref<Person> ghost(this);
  engine::Ref<Person> touched(&other);
  hud->ShowTimeRound(other.gameObject(), _ghostTime, uid, [ghost, touched](const std::string& touchedUid) {
    // The touched character loses the right to pick up gold first; the ghost turns back only in
    // the exchange's own callback. Both are held by handles that are tested, as either may have
    // gone by then.
    if (Person* t = touched.get()) t->_canPickupGold = false;
    if (ConnectionCenter* cc = ConnectionCenter::Instance())
      cc->ExChangeGhost(touchedUid, [ghost] {
        if (Person* g = ghost.get()) g->SetGhost(false);
      });
  });
}

void Person::GhostTouchExit(Person& other) {
  auto it = std::find_if(_touchOtherList.begin(), _touchOtherList.end(), [&](const STUTOUCH& t) { return t.uid == other._uid; });
  // An exit without a recorded enter is not relayed and stops no ring.
  if (it == _touchOtherList.end()) return;
  _touchOtherList.erase(it);
  Relay(STUTIME(other._uid, 3, 0, 0, Clock()).GetString());
  if (FightUI* hud = FightUI::Instance()) hud->StopTimeRound(other.gameObject());
}

void Person::WhaleBump(GameObject& other) {
  // Only another character bumps; tiles, items and fish entering the trigger do not.
  if (!other.GetComponent<Person>() || &other == gameObject()) return;
  // Only a carrier is worn down: each bump costs one `_blood`, pushes it off and sets its height
  // to 0.45. From the full 10 the tenth bump makes it lose the fish.
  if (_haveFish) {
    --_blood;
    Vector3 away = (transform()->position() - other.transform()->position()).normalized();
    engine::Transform* t = transform();
    t->Translate(t->TransformDirection(away));
    Vector3 p = t->position();
    t->SetPosition({p.x, 0.45f, p.z});
    // Sent at once, since the push is no walking move and the other clients would otherwise not
    // see the new place.
    SendSelfControl();
  }
  if (_blood > 0) return;
  _blood = 10;
  transform()->SetPosition(NearSafePos(_deadPos, 2));
  DropSign();
  ProtectFor(3);
}

void Person::WillTouchFish(::TouchFish* fish) { _willTouchTB = fish; }

::TouchFish* Person::GetWillTouch() const { return _willTouchTB.get(); }

void Person::TouchFish(::TouchFish* fish, int isweb) {
  // Normally only the fish announced through WillTouchFish can be taken; `isweb` 1 takes any.
  if (!fish || (fish != _willTouchTB.get() && isweb != 1)) return;
  std::string name = fish->gameObject()->name;
  GroundManager* gm = GroundManager::Instance();
  // Removing the sign decides who gets the fish: if it is no longer there, nothing is picked up.
  if (!gm || !gm->RemoveSign(name)) return;
  ChangeColliderSize(2);
  ChangeFish(name);
  _willTouchTB = nullptr;
}

void Person::ChangeFish(const std::string& name) {
  // Set before the model is loaded, so the character counts as a carrier even when the model is
  // missing.
  _haveFish = !name.empty();
  if (!_haveFish) return;
  const engine::Template* model = LoadRes("People_2.0/m_r_fish_01");
  if (!model) return;
  if (GameObject* old = _fish.get()) engine::Destroy(old);  // one fish at a time
  GameObject* fish = engine::Instantiate(*model, transform());
  fish->name = name;
  fish->layer = Layer("FISH");
  fish->transform()->SetLocalPosition({});
  fish->transform()->SetLocalRotation(engine::Quaternion::Euler(0, -90, 0));
  _fish = fish;
  if (::TouchFish* touch = fish->GetComponent<::TouchFish>()) touch->SetCatchedPerson(this);
}

void Person::BeDropFish(float x, float, float z) {
  _blood = 10;
  transform()->SetPosition(NearSafePos(_deadPos, 2));
  engine::Log::Info(std::string(69, '-'));
  // The new sign takes its name from the carried object, so it must be made before DropFishObject
  // destroys that object. Unlike in DropSign, the place is given and the fish lands without delay.
  if (GameObject* fish = _fish.get()) MakeFishSign(fish->name, x, z);
  DropFishObject();
  if (_body) _body->transform()->SetLocalPosition({});
  ProtectFor(3);
}

void Person::DropSign() {
  if (GameObject* fish = _fish.get()) {
    // Place and name are taken now, because the carried fish is destroyed below and the landing
    // comes 2 seconds later.
    Vector3 at = NearSafePos(_dead ? _deadPos : transform()->position(), 4);
    std::string name = fish->name;
    // The fish lands even when its carrier has gone meanwhile (one that leaves the room is
    // destroyed at once), so the room's fish stay in play.
    engine::Ref<Person> self(this);
    Later(2, [self, name, at] {
      MakeFishSign(name, at.x, at.z);
      if (Person* p = self.get(); p && p->_body) p->_body->transform()->SetLocalPosition({});
    });
  }
  DropFishObject();
}

void Person::Clear() {
  if (_fish) DropSign();
}

void Person::MakeFishSign(const std::string& name, float x, float z) {
  const engine::Template* model = LoadRes("People_2.0/m_r_fish_01");
  if (!model) return;
  GameObject* sign = engine::Instantiate(*model, {x, kGround + 0.5f, z}, engine::Quaternion{});
  sign->name = name;
  engine::Ref<engine::SphereCollider> trigger = sign->GetComponent<engine::SphereCollider>();
  // The trigger stays off for the first second, so a character standing at the spot does not pick
  // the fish up the moment it lands.
  if (trigger) trigger->SetEnabled(false);
  if (GroundManager* gm = GroundManager::Instance())
    if (::TouchFish* touch = sign->GetComponent<::TouchFish>()) gm->AddSign(touch);
  Later(1, [trigger] {
    if (engine::SphereCollider* t = trigger.get()) t->SetEnabled(true);
  });
}

void Person::DropFishObject() {
  if (engine::Transform* tx = transform()->Find("TX")) tx->SetLocalPosition({});
  if (GameObject* fish = _fish.get()) engine::Destroy(fish);
  _fish = nullptr;
  ChangeColliderSize(1);
  _haveFish = false;
}

// ---------------------------------------------------------------- helpers

void Person::SetAnimState(int state) {
  // Goes through the state component, whose handlers from Awake set the animator's "state" value.
  if (_sc) _sc->SetState(state);
}

int Person::AnimState() const { return _sc ? _sc->GetState() : -1; }

void Person::SetYaw(float degrees) { transform()->SetLocalRotation(engine::Quaternion::Euler(0, degrees, 0)); }

bool Person::Relay(const std::string& record) const {
  // False means that nothing was sent, so SendSelfControl does not count the step.
  return ConnectionCenter::Instance() && ConnectionCenter::Broadcast(_uid, record);
}

int Person::After(float seconds, std::function<void(Person&)> fun) {
  engine::Ref<Person> self(this);
  // The handle is tested when the time is up, so a character destroyed meanwhile is simply
  // skipped.
  return Later(seconds, [self, fun = std::move(fun)] {
    if (Person* p = self.get()) fun(*p);
  });
}

void Person::FindMeshes() {
  // Both handles are cleared first, so a model without the expected children leaves none pointing
  // at the old one.
  _smr = nullptr;
  _smrO = nullptr;
  engine::Transform* body = _body ? _body->transform() : nullptr;
  if (!body || body->childCount() == 0) return;
  // Two layouts are known: a renderer on the first child, or a second child whose own first two
  // children carry the parts "_A" and "_B" of a two-part skin.
  _smr = body->GetChild(0)->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
  if (_smr || body->childCount() < 2) return;
  engine::Transform* model = body->GetChild(1);
  if (model->childCount() > 0) _smr = model->GetChild(0)->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
  if (model->childCount() > 1) _smrO = model->GetChild(1)->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
}

void Person::SetAlpha(float alpha) {
  if (_smr) _smr->color.a = alpha;
  if (_smrO) _smrO->color.a = alpha;
}

void Person::SetSkinMaterials(const std::string& suffix) {
  float alpha = suffix.empty() ? 1.0f : kAlphaMaterialDefault;
  // For a skin "cat" and the suffix "_alpha" the name is "DynamicLoad/cat_alpha", or
  // "DynamicLoad/cat_A_alpha" and "DynamicLoad/cat_B_alpha" in two parts.
  const std::string base = "DynamicLoad/" + _skin.mat;
  if (_smrO) {
    _smr->material = base + "_A" + suffix;
    _smrO->material = base + "_B" + suffix;
  } else if (_smr) {
    _smr->material = base + suffix;
  }
  SetAlpha(alpha);
}

void Person::SetBodyLayer(int layer) {
  if (!_body) return;
  // Walks the whole tree below the body with its own stack, so nested parts get the layer too.
  std::vector<engine::Transform*> stack{_body->transform()};
  while (!stack.empty()) {
    engine::Transform* t = stack.back();
    stack.pop_back();
    t->gameObject()->layer = layer;
    for (int i = 0; i < t->childCount(); ++i) stack.push_back(t->GetChild(i));
  }
}

void Person::SetMeshesActive(bool active) {
  if (_smr) _smr->gameObject()->SetActive(active);
  if (_smrO) _smrO->gameObject()->SetActive(active);
}

Vector3 Person::NearSafePos(Vector3 pos, float mid) const {
  if (GroundManager* gm = GroundManager::Instance()) {
    std::vector<Vector3> found = gm->GetRelifeNearPos(pos, 1, mid);
    if (!found.empty()) return found.front();
  }
  // Without a ground manager or a free place the position itself is used, at ground height.
  return {pos.x, kGround, pos.z};
}

void Person::ProtectFor(float seconds) {
  SetPersonState(1);
  After(seconds, [](Person& p) {
    p.SetPersonState(0);
    // The character may have been moved just before, so the tile below it is read again at once.
    p.CheckOnGround();
  });
}

engine::SphereCollider* Person::Trigger() const { return GetComponent<engine::SphereCollider>(); }

void Person::Reflect(engine::TypeBuilder<Person>& t) {
  // The cast picks the SetAI without parameters, as the overloaded name alone would be ambiguous.
  // "SetGhost" leads to SetGhostFlag and not to the SetGhost above.
  t.Field("_footEffect", &Person::_footEffect)
      .Field("_sc", &Person::_sc)
      .Field("_ani", &Person::_ani)
      .Method("SetGhost", &Person::SetGhostFlag)
      .Method("RoomStart", &Person::RoomStart)
      .Method("Clear", &Person::Clear)
      .Method("SetAI", static_cast<void (Person::*)()>(&Person::SetAI));
}

TB_REGISTER_COMPONENT(Person)
