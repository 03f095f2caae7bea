#pragma once
// Animation end of the first-run tip: opens the notice and removes the tip for good.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class OnDelTips : public engine::Component {
 public:
  void OnEndWarnNew();
  static void Reflect(engine::TypeBuilder<OnDelTips>& t) { t.Method("OnEndWarnNew", &OnDelTips::OnEndWarnNew); }
};
