#pragma once
// Turns the joystick's direction into one of 16 and gives it to the local player's character.
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Registry.h"

class Person;

class ControlManager : public engine::Component {
 public:
  /// The manager of the fight scene, null outside it; set before the first frame.
  static ControlManager* Instance() { return _instance; }

  /// The 16-way direction for the stick direction (x, y): pairs at multiples of 22.5 degrees
  /// ((0.42 s, 1), (s, 1), (2.4 s, 1), ...; s the sign of x); y is the world z direction.
  static engine::Vector2 SnapDirection(float x, float y);

  /// Gives the snapped direction to the local player's character (none: nothing).
  void SetControl(float x, float y);
  void SetControl(engine::Vector2 axis) { SetControl(axis.x, axis.y); }
  /// Releases the local player's control.
  void SetCancleControl();

  void Start() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<ControlManager>&) {}

  /// The local player's character, taken from the room on first need.
  engine::Ref<Person> _self;

 private:
  Person* Self();
  static ControlManager* _instance;
};
