#pragma once
// Spawns the object of a used item after the item's lead time and keeps those objects by uuid,
// so that relayed records can move or remove them on every client; attaches visual effects to
// characters. One per fight scene.
#include <map>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Registry.h"

class Person;
namespace engine {
class Collider;
class Template;
}  // namespace engine

class SkillSystem : public engine::Component {
 public:
  /// What the spawn timer carries.
  struct STUTIMEINFO {
    std::string uuid;
    std::string path;  ///< item template below "DynamicLoad/"
    engine::Ref<Person> person;
    int postype = 2;   ///< 1 follows the character, 2 stays in the world
    int lifenum = 0;   ///< the user's LIFELOSTNUM when the item was used
  };

  /// The live system of the fight scene, or null.
  static SkillSystem* Instance() { return _instance; }

  /// Spawns the object of item `itemId` for `person` after the item's lead time, named
  /// "<uid>|<uuid>" inside a holder registered under `uuid`; nothing when the user lost a life
  /// meanwhile.
  void UseSkill(Person* person, int itemId, const std::string& uuid);
  /// The registered holder, or null. Owned by the scene; do not keep.
  engine::GameObject* GetItem(const std::string& uuid) const;
  /// Forgets `uuid` (item scripts call it when their object goes).
  void RemoveItem(const std::string& uuid);
  /// Instantiates `effect` under the character's node "TX/<template name>" at local zero; null
  /// when the template or the node is missing.
  engine::GameObject* CreateEffect(Person* person, const engine::Template* effect);
  /// Every collider on physics layer index `layer` meeting the sphere (`pos`, `range`).
  std::vector<engine::Collider*> GetRangeObjs(engine::Vector3 pos, int layer, float range) const;

  void Awake() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<SkillSystem>&) {}

  std::map<std::string, engine::Ref<engine::GameObject>> _itemDic;

 private:
  void Spawn(const STUTIMEINFO& info);
  static SkillSystem* _instance;
};
