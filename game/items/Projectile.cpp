/*
 * Launches an item from its owner, flies it forward and sorts out what it meets. A shielded victim
 * turns it back, another controlled victim goes to Hit, and scenery ends it through HitScene.
 * Flight acts on the holder, so a turned holder changes the course.
 */
#include "items/Projectile.h"

#include "character/Person.h"
#include "engine/Physics.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "items/ItemRelay.h"
#include "items/ReboundPerson.h"
#include "session/Records.h"

void Projectile::Start() {
  Person* owner = Owner();
  if (!Valid() || !owner) return;
  engine::Transform* launch = owner->transform()->Find("ZD");
  // Without a "ZD" child, the owner's own position is the launch point.
  Holder()->SetPosition((launch ? launch : owner->transform())->position());
  Holder()->SetRotation(owner->transform()->rotation());
}

void Projectile::FixedUpdate() {
  if (!Valid()) return;
  float dt = engine::Time::deltaTime();
  _currentTime += dt;
  Holder()->Translate(Holder()->forward() * (dt * _flySpeed));
  if (_currentTime >= _flyTime) DestroyHolder();
}

void Projectile::OnTriggerEnter(engine::Collider& other) {
  // Contacts can still arrive while the holder is being destroyed and must not count as a second
  // hit.
  if (!Valid() || Holder()->gameObject()->isDestroying()) return;
  engine::GameObject* go = other.gameObject();
  if (Person* victim = ItemRelay::ControlledPerson(other)) {
    // Tested before owner immunity, so the owner's shield can turn the owner's own projectile.
    if (auto* shield = victim->GetComponent<ReboundPerson>()) {
      _isReboundOver = true;
      shield->Rebound(Holder()->gameObject());
      // Sent after Rebound, so the record carries the pose that the shield left.
      SendState(ReboundUid(victim));
      return;
    }
    if (victim->_uid == _uid && OwnerImmune()) return;
    Hit(victim);
  } else if (go && go->layer == engine::LayerMask::NameToLayer("SCENEOBJ")) {
    HitScene();
  }
}

const std::string& Projectile::ReboundUid(Person* victim) const { return victim->_uid; }

void Projectile::HitScene() {
  // Relayed under the owner's uid before the holder is destroyed.
  ItemRelay::Send(_uid, STUITEM(_uuid, 1, "", 0, ItemRelay::Clock()).GetString());
  DestroyHolder();
}

engine::Vector3 Projectile::Flat() const {
  engine::Vector3 f = Holder()->forward();
  // Not normalized again: a forward of (0.6, 0.8, 0) gives (0.6, 0, 0), shorter than 1.
  return {f.x, 0, f.z};
}
