#pragma once
// A status item: lives `_stopTime` seconds in its holder and takes the visual effects it put on
// characters with it when it goes.
#include <vector>

#include "engine/Registry.h"
#include "items/ItemScript.h"

class StatusItem : public ItemScript {
 public:
  void FixedUpdate() override;
  /// The holder, and the emblem over it, goes with the user.
  void LateUpdate() override;
  void OnDestroy() override;

  float _stopTime = 1;
  float _time = 0;
  engine::TemplateRef _castEffect;  ///< shown on the user
  engine::TemplateRef _hitEffect;   ///< shown on the others
  engine::TemplateRef _buffEffect;  ///< shown on the affected characters

 protected:
  template <class T>
  static void ReflectStatus(engine::TypeBuilder<T>& t) {
    t.template Field<float>("_stopTime", &T::_stopTime)
        .template Field<engine::TemplateRef>("_castEffect", &T::_castEffect)
        .template Field<engine::TemplateRef>("_hitEffect", &T::_hitEffect)
        .template Field<engine::TemplateRef>("_buffEffect", &T::_buffEffect);
  }
  /// Every participant's character but the user's.
  std::vector<Person*> Others() const;
  /// Shows `effect` on `person` until this item goes; the object, or null.
  engine::GameObject* Attach(Person* person, const engine::TemplateRef& effect);
  /// `_castEffect` on the user, `_hitEffect` and `_buffEffect` on every other character.
  void MarkAll();
  /// A callback that destroys this item's holder if it still exists.
  std::function<void()> HolderKiller() const;
  /// Relays a buff record of `type` under the user's uid from the client that controls the user.
  void SendBuff(int type, float param1, float param2) const;

 private:
  std::vector<engine::Ref<engine::GameObject>> _attached;
};
