#include "items/ItemScript.h"
void ItemScript::Awake() {}
void ItemScript::OnDestroy() {}
Person* ItemScript::Owner() const { return nullptr; }
void ItemScript::DestroyHolder() {}
bool ItemScript::OwnerIsControlled() const { return false; }
Person* ItemScript::ControlledPerson(engine::Collider&) { return nullptr; }
