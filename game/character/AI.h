#pragma once
// A robot: drives its character the way a joystick would, through SetAISelfControl, so its
// moves reach the other clients as ordinary control records. In a ghost room the ghost robot
// hunts the nearest participant and the living ones flee the ghost; in a whale room robots
// stand still. Each plan is a run of direction decisions that steer past holes, ice, glue
// and obstacles. The room adds it to the robots this client drives when the match starts.
#include <functional>
#include <string>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Registry.h"

class Person;

class AI : public engine::Component {
 public:
  /// Units ahead of a character that a steering probe looks for ground.
  static constexpr float kProbeDistance = 1.5f;
  /// Nearer to the ghost than this, a living robot runs straight away from it.
  static constexpr float kFleeDistance = 5;
  /// Probe answers higher than this above the ground surface count as no ground.
  static constexpr float kStepHeight = 0.3f;

  /// Takes its character and puts it on the collision layer "AI".
  void Awake() override;
  /// Runs the behaviour while the character can be controlled.
  void Update() override;

  /// Chooses the behaviour for the room type and whether the character is the ghost.
  void ResetPersonType();
  /// The ghost robot plans a hunt of the nearest participant.
  void GhostUpdate();
  /// A living robot in a ghost room plans to wander or, near the ghost, to flee.
  void GhostOtherUpdate();
  /// Whale rooms: robots stand still.
  void FishPerson() {}
  /// The uid of the nearest participant that is not this robot and not out; empty when none.
  std::string FindNearlestPerson() const;
  /// The same for any character: the first of equally near participants wins.
  static std::string NearestParticipant(const Person& from);
  /// Keeps the room's current ghost in `_ghostPerson`.
  void FindGhost();
  /// Uses the first filled item slot, if any.
  void AutoUseTool();
  /// One decision of a run: steers along FindNextPos(direction); the character calls the next
  /// decision between two sends, and `whenDone` after the last.
  void Run(int step, int steps, engine::Vector2 direction, std::function<void()> whenDone);
  /// The direction the character can take from where it stands (see Steer).
  engine::Vector2 FindNextPos(engine::Vector2 direction) const;

  /// The steering probe from `from`: the direction itself when there is standing ground 1.5
  /// units along it, else the first of it turned by 45, -45, -90, 90, -135, 135 degrees
  /// (normalised) that has, else the direction turned back. x is world x, y is world z.
  static engine::Vector2 Steer(engine::Vector3 from, engine::Vector2 direction);
  /// `v` turned by `degrees` counter-clockwise.
  static engine::Vector2 Rotate(engine::Vector2 v, float degrees);

  static void Reflect(engine::TypeBuilder<AI>& t);

  engine::Ref<Person> _script;
  std::function<void()> _updateFun;
  int _mathPointNum = 15;
  bool _isNeedFindWay = true;
  engine::Ref<Person> _ghostPerson;

 private:
  // Plans a run of `_mathPointNum` decisions along `direction` that plans again when it ends.
  void StartRun(engine::Vector2 direction);
};
