#pragma once
// The match camera rig (the object tagged "Camera"): follows the local player and zooms its
// camera child out along the rig's local -z to keep the other visible players in view. Enabled
// when the arena's intro flight ends; it moves only the rig and its camera. Until the room
// releases the characters the camera draws back to its farthest and slides sideways in the rig's
// plane so that the whole arena lies in the middle of the view; after the release it glides back
// behind the local player and zooms by the other players again.
#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/UI.h"

class Person;

class ActiveLook : public engine::Component {
 public:
  /// Farthest and nearest local z of the camera, and the zoom speed in units per second.
  static constexpr float _min = -62.7f;
  static constexpr float _max = -38.2f;
  static constexpr float _cameraScareSpeed = 10;
  /// Frames between framing updates, minus one.
  static constexpr int kFramingInterval = 10;

  /// Starts following `self_2` (the local character) and frames the others at once.
  void Ready(Person* self_2);
  /// Ready with the room's local character (the room's start signal calls it by name).
  void Ready();
  /// Recomputes `_cameraTargetSize` from the other looked-at characters; unchanged when none.
  void Framing();
  /// Moves the camera's local z towards the target by the zoom speed, then clamps it.
  void Zoom(float dt);
  /// Slides the camera in the rig's x-y plane by `_arenaWeight` of the offset that centres the
  /// arena's tiles on screen (nothing without an arena or a camera).
  void FrameArena();

  void Update() override;
  static void Reflect(engine::TypeBuilder<ActiveLook>& t);

  engine::Ref<Person> _self;
  bool _ready = false;
  engine::Rect _lookRect;
  int _perMathf = 0;
  /// Wanted extra distance of the camera beyond 10 units.
  float _cameraTargetSize = 0;
  /// The camera, a child of the rig on its local -z axis (wired).
  engine::Ref<engine::Transform> _camera;
  engine::Vector3 _speed, _speedAdd;
  /// Seconds the camera takes to slide over to the arena's middle, and back after the release.
  static constexpr float kArenaIn = 0.8f, kArenaOut = 1.2f;
  /// How far the camera has slid towards the arena framing, 0 (behind the player) to 1.
  float _arenaWeight = 0;
  /// The whole slide that centres the arena, in the rig's x and y (world units).
  engine::Vector2 _arenaOffset{};
  bool _slid = false;  ///< the camera stands off its place behind the player
};
