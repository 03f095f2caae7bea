#pragma once
// Trigger relays of a character. CTTouch sits beside the character's own trigger and reports
// other characters entering and leaving it; GhostTouch (on the ghost model, a child of the
// character) reports enters and GhostTouchT (on a grandchild) reports exits to the ghost.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class Person;

class CTTouch : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<CTTouch>& t);

  /// The character it reports to (set on the template).
  engine::Ref<Person> _self;
};

class GhostTouch : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<GhostTouch>&) {}
};

class GhostTouchT : public engine::Component {
 public:
  void OnTriggerExit(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<GhostTouchT>&) {}
};

/// The scene object of the character a collider belongs to (the nearest one carrying a `Person`
/// at or above the collider's object), or the collider's own object when it is no character's.
engine::GameObject* CharacterNodeOf(engine::Collider& collider);
