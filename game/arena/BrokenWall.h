#pragma once
// A wall that thrown items break: intact, cracked after two hits, broken after two more, then
// gone. Its three children are the intact, cracked and broken looks.
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class BrokenWall : public engine::Component {
 public:
  /// Seconds from breaking to the removal of the wall.
  static constexpr float kRemoveDelay = 2;

  void OnTriggerEnter(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<BrokenWall>& t);

  int _healthy1 = 2;      ///< hits left while intact
  int _healthy2 = 2;      ///< hits left while cracked
  int _currentState = 2;  ///< 2 intact, 1 cracked, 0 broken
  /// Names of the items that already hit the wall (each counts once).
  std::vector<std::string> _touchedList;
  /// Effect made a child of the wall at every counted hit; may be empty.
  engine::TemplateRef _hitEffect;

 private:
  void ShowChild(int index);
};
