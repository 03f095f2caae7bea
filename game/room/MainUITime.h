#pragma once
// The two-digit number of the lobby's ready countdown.
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "engine/UI.h"

class MainUITime : public engine::Component {
 public:
  /// Shows `num / 10` in the tens image and `num % 10` in the units image (0..99).
  void ShowTime(int num);
  static void Reflect(engine::TypeBuilder<MainUITime>& t);

  std::vector<std::string> _numList;  ///< sprite names of the digits 0 to 9
  engine::Ref<engine::Image> _tens, _units;
};
