/*
 * Sets the outline flag of the camera on the same object at Start and clears it at OnDisable;
 * without a camera both do nothing.
 */
#include "match/hud/FightSceneCamera.h"

#include "engine/Camera.h"

void FightSceneCamera::Start() {
  AttachedCamera = GetComponent<engine::Camera>();
  if (engine::Camera* c = AttachedCamera.get()) c->outline = true;
}

void FightSceneCamera::OnDisable() {
  if (engine::Camera* c = AttachedCamera.get()) c->outline = false;
}

void FightSceneCamera::Reflect(engine::TypeBuilder<FightSceneCamera>&) {}
TB_REGISTER_COMPONENT(FightSceneCamera)
