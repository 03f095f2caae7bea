#pragma once
// Animation end of a closing panel: hides it.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class OnDelUI : public engine::Component {
 public:
  void OnEndWarnNew();
  static void Reflect(engine::TypeBuilder<OnDelUI>& t) { t.Method("OnEndWarnNew", &OnDelUI::OnEndWarnNew); }
};
