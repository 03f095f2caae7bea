#pragma once
// What every item script shares: the owner uid and the uuid read from the item object's name
// ("<uid>|<uuid>"), the holder the skill system made around it, and the unregistering of the
// uuid when the object goes.
#include <string>

#include "engine/GameObject.h"

class Person;
namespace engine {
class Collider;
}

class ItemScript : public engine::Component {
 public:
  /// Reads the owner and uuid from the item object's name; a name without "|" gives no uuid.
  void Awake() override;
  /// Unregisters the uuid.
  void OnDestroy() override;

  /// The owner's uid and the item's uuid (empty when the name has no "|").
  std::string _uid;
  std::string _uuid;

 protected:
  /// The object whose name carries "<uid>|<uuid>": this one, or the parent for scripts on a child.
  virtual engine::GameObject* NamedObject() const { return gameObject(); }
  /// The owner's character, or null.
  Person* Owner() const;
  /// Destroys the holder (the item object's parent, or the item object when it has none).
  void DestroyHolder();
  /// Whether the owner is the local player or a robot this client drives.
  bool OwnerIsControlled() const;
  /// The character of a body on layer "SELF" or "AI", or null.
  static Person* ControlledPerson(engine::Collider& other);
};
