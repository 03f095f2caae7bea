/*
 * Keeps the target on the object's forward axis at a fixed distance. Only the position is written,
 * so turning the object swings it around the target.
 */
#include "fx/MLCameraController.h"

void MLCameraController::LateUpdate() {
  if (engine::Transform* target = LookTarget.get())
    transform()->SetPosition(target->position() - transform()->forward() * Dist);
}

void MLCameraController::Reflect(engine::TypeBuilder<MLCameraController>& t) {
  t.Field("LookTarget", &MLCameraController::LookTarget).Field("Dist", &MLCameraController::Dist);
}
TB_REGISTER_COMPONENT(MLCameraController)
