#include "fx/ShaderGlow.h"

void ShaderGlow::Reflect(engine::TypeBuilder<ShaderGlow>& t) { t.Field("glowColor", &ShaderGlow::glowColor); }
TB_REGISTER_COMPONENT(ShaderGlow)

void ShaderGlow::Awake() {}
void ShaderGlow::OnEnable() {}
void ShaderGlow::OnDisable() {}
