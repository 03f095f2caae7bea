#pragma once
// Animation end of the lobby's notice panel: parks the panel off screen. Its opening clip calls OnShowWarnNew, which puts it back.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class OnCloseWarn : public engine::Component {
 public:
  void OnEndWarnNew();
  /// Puts the panel back on screen (its opening clip).
  void OnShowWarnNew();
  static void Reflect(engine::TypeBuilder<OnCloseWarn>& t) {
    t.Method("OnEndWarnNew", &OnCloseWarn::OnEndWarnNew).Method("OnShowWarnNew", &OnCloseWarn::OnShowWarnNew);
  }
};
