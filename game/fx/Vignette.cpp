#include "fx/Vignette.h"

void Vignette::Reflect(engine::TypeBuilder<Vignette>& t) {
  t.Field("curShader", &Vignette::curShader).Field("_color", &Vignette::_color).Field("_color1", &Vignette::_color1)
      .Field("_color2", &Vignette::_color2).Method("Close", &Vignette::Close);
}
TB_REGISTER_COMPONENT(Vignette)

void Vignette::Start() {}
void Vignette::OnEnable() {}
void Vignette::Update() {}
void Vignette::OnDisable() {}
void Vignette::Close() {}
