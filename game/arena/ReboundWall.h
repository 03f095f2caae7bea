#pragma once
// A wall that turns thrown items around (on the layer "SCENEOBJ"); the same item can be turned
// again five seconds later.
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class ReboundWall : public engine::Component {
 public:
  /// Seconds before an item that was turned can be turned again.
  static constexpr float kForgetDelay = 5;

  /// Turns `obj` by 180 degrees about its own vertical axis.
  static void ReboundObj(engine::GameObject* obj);
  /// The same as ReboundObj.
  void Rebound(engine::GameObject* obj) { ReboundObj(obj); }

  void OnTriggerEnter(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<ReboundWall>& t);

  /// Names of the items turned in the last five seconds.
  std::vector<std::string> _touchedList;
};
