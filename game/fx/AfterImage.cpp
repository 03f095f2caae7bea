#include "fx/AfterImage.h"

void AfterImage::Reflect(engine::TypeBuilder<AfterImage>& t) {
  t.Field("num", &AfterImage::num).Field("max", &AfterImage::max).Field("interval", &AfterImage::interval);
}
TB_REGISTER_COMPONENT(AfterImage)

void AfterImage::Start() {}
void AfterImage::Update() {}
void AfterImage::OnDestroy() {}
void AfterImage::Snapshot() {}
