/*
 * Plays a named animator clip when "OnAutoAnimationEnable" arrives, the message MLAnimationEvent
 * sends after showing an object; without a name or an animator nothing happens.
 */
#include "fx/MLAutoAnimation.h"

#include "engine/Animator.h"

void MLAutoAnimation::OnAutoAnimationEnable() {
  if (AnimationName.empty()) return;
  if (auto* animator = GetComponent<engine::Animator>()) animator->Play(AnimationName);
}

void MLAutoAnimation::Reflect(engine::TypeBuilder<MLAutoAnimation>& t) {
  t.Field("AnimationName", &MLAutoAnimation::AnimationName)
      .Method("OnAutoAnimationEnable", &MLAutoAnimation::OnAutoAnimationEnable);
}
TB_REGISTER_COMPONENT(MLAutoAnimation)
