#pragma once
// The component of the scene "Loading": when the scene starts it loads the scene named by
// LOADNAME asynchronously. Every scene change goes through "Loading".
#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class Load : public engine::Component {
 public:
  /// The scene that "Loading" loads next; "FightScene" at program start.
  static std::string _loadSceneName;
  /// Sets the scene that "Loading" loads next.
  static void LOADNAME(const std::string& name) { _loadSceneName = name; }

  void Start() override;

  static void Reflect(engine::TypeBuilder<Load>&) {}
};
