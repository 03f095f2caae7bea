/*
 * Exposes both methods by name for animation events and hands a positive life time to the engine's
 * delayed Destroy; zero or less schedules nothing.
 */
#include "fx/DestroyMe.h"

void DestroyMe::destroyMyself() { engine::Destroy(gameObject()); }
void DestroyMe::hideMyself() { gameObject()->SetActive(false); }

void DestroyMe::Start() {
  if (_lifeTime > 0) engine::Destroy(gameObject(), _lifeTime);
}

void DestroyMe::Reflect(engine::TypeBuilder<DestroyMe>& t) {
  t.Field("_lifeTime", &DestroyMe::_lifeTime)
      .Method("destroyMyself", &DestroyMe::destroyMyself)
      .Method("hideMyself", &DestroyMe::hideMyself);
}
TB_REGISTER_COMPONENT(DestroyMe)
