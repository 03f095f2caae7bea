#pragma once
// The fuel barrel: thrown items wear it down; burst, it takes the ground around it away.
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class GaSoLine : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
  static void Reflect(engine::TypeBuilder<GaSoLine>& t);

  int _currentState = 2;  ///< 2 intact, 1 damaged, 0 burst
  int _healthy1 = 2;
  int _healthy2 = 2;
  float _r = 3;
  std::vector<std::string> _touchedList;  ///< collider names counted once

 private:
  void ShowLook(int hide, int show);
};
