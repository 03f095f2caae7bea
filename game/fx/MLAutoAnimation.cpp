#include "fx/MLAutoAnimation.h"

void MLAutoAnimation::OnAutoAnimationEnable() {}

void MLAutoAnimation::Reflect(engine::TypeBuilder<MLAutoAnimation>& t) {
  t.Field("AnimationName", &MLAutoAnimation::AnimationName)
      .Method("OnAutoAnimationEnable", &MLAutoAnimation::OnAutoAnimationEnable);
}
TB_REGISTER_COMPONENT(MLAutoAnimation)
