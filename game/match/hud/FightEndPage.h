#pragma once
// On the end screen ("End"): its closing animation ends by leading back to the lobby through the
// match controller.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class FightEndPage : public engine::Component {
 public:
  /// Calls Logic::OnBackMainUI when the match controller exists.
  void OnBackMainUI();
  static void Reflect(engine::TypeBuilder<FightEndPage>& t);
};
