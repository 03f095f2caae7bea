#pragma once
// What every item script shares: the owner uid and the uuid read from the item object's name
// ("<uid>|<uuid>"), the holder the skill system made around it, and the unregistering of the
// uuid when the object goes. A script whose object is named without "|", or whose uuid the skill
// system does not know, stays inert, unless it acts without one (and then sends no item record).
#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "items/ItemRelay.h"

class Person;
namespace engine {
class Collider;
}

class ItemScript : public engine::Component {
 public:
  /// Reads the owner and uuid from the item object's name.
  void Awake() override;
  /// Unregisters the uuid.
  void OnDestroy() override;

  /// The owner's uid and the item's uuid (empty when the name has no "|").
  std::string _uid;
  std::string _uuid;

 protected:
  /// The object whose name carries "<uid>|<uuid>": this one, or the parent for scripts on a child.
  virtual engine::GameObject* NamedObject() const { return gameObject(); }
  /// The name was well formed and the uuid is registered.
  bool Valid() const { return _valid; }
  /// Whether the script acts even without a registered uuid (its item record is then left out).
  virtual bool ActsWithoutUuid() const { return false; }
  /// The owner's character, or null.
  Person* Owner() const;
  /// The registered holder (moved, turned and relayed as the item's pose); the named object
  /// without one.
  engine::Transform* Holder() const;
  /// Destroys the holder (which takes the item object with it).
  void DestroyHolder();
  /// Advances `clock` by one physics step and destroys the holder once it reaches `life` seconds.
  void LiveFor(float& clock, float life);
  /// The character of a body on layer "SELF" or "AI" (this client decides for it), or null.
  static Person* ControlledPerson(engine::Collider& other) { return ItemRelay::ControlledPerson(other); }
  /// The character of any body, or null.
  static Person* AnyPerson(engine::Collider& other);
  /// Shows `effect` on `person` under "TX/<name>" and removes it after `seconds`; the object, or null.
  static engine::GameObject* ShowFor(Person* person, const engine::TemplateRef& effect, float seconds);
  /// The template name of an effect (what records carry), empty when unset.
  static std::string EffectName(const engine::TemplateRef& effect);
  /// Relays the holder's pose as a state record under `uid` (a projectile turned by a shield).
  void SendState(const std::string& uid) const;

 private:
  bool _valid = false;
};
