/*
 * Gives animation events two ways to end an object: destroying it, or deactivating it so that it
 * can be shown again.
 */
#include "fx/DestroyMe.h"

void DestroyMe::destroyMyself() { engine::Destroy(gameObject()); }
void DestroyMe::hideMyself() { gameObject()->SetActive(false); }

void DestroyMe::Reflect(engine::TypeBuilder<DestroyMe>& t) {
  t.Method("destroyMyself", &DestroyMe::destroyMyself).Method("hideMyself", &DestroyMe::hideMyself);
}
TB_REGISTER_COMPONENT(DestroyMe)
