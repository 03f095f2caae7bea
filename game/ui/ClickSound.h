#pragma once
// Gives every button and toggle below its object the click sound: each click plays the effect
// template "Sound/Click". Placed on a canvas root; controls made after its first frame are not
// covered.
#include "engine/GameObject.h"
#include "engine/Registry.h"

class ClickSound : public engine::Component {
 public:
  void Start() override;
  static void Reflect(engine::TypeBuilder<ClickSound>& t);
};
