#pragma once
// A grass patch: the local player's character inside its trigger volumes is hidden from the
// others; entering and leaving is relayed and makes the blades rustle.
#include <map>
#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class Person;

class Grass : public engine::Component {
 public:
  /// Animator speed of the blades at rest.
  static constexpr float kRestSpeed = 0.2f;

  /// Sets the playing speed of the animators of all children of the patch.
  void SetAnimalSpeed(float speed);

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<Grass>& t);

  /// Count entries and exits per character (a patch with several trigger volumes).
  bool _multy = false;
  /// Entries per character uid (with `_multy`).
  std::map<std::string, int> _inGrassDic;

 private:
  /// Relays the entry or exit, tells the character and rustles.
  void Tell(Person* person, bool in);
  void Rustle();
};
