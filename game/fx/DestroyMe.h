#pragma once
#include "engine/GameObject.h"
#include "engine/Registry.h"

/// Animation events: destroy or hide the object.
class DestroyMe : public engine::Component {
 public:
  void destroyMyself();
  void hideMyself();
  static void Reflect(engine::TypeBuilder<DestroyMe>& t);
};
