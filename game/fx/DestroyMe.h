#pragma once
#include "engine/GameObject.h"
#include "engine/Registry.h"

/// Animation events: destroy or hide the object. With a life time it also ends the object by
/// itself, so an effect placed by content cannot stay for the rest of a match.
class DestroyMe : public engine::Component {
 public:
  void destroyMyself();
  void hideMyself();
  void Start() override;
  static void Reflect(engine::TypeBuilder<DestroyMe>& t);

  float _lifeTime = 0;  ///< seconds of game clock from the first frame to the object's end; 0: none
};
