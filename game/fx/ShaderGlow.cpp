#include "fx/ShaderGlow.h"

#include "engine/Renderer.h"

void ShaderGlow::Reflect(engine::TypeBuilder<ShaderGlow>& t) {
  t.Field("glowColor", &ShaderGlow::glowColor).Field("flashing", &ShaderGlow::flashing).Field("maxGlow", &ShaderGlow::maxGlow);
}
TB_REGISTER_COMPONENT(ShaderGlow)

void ShaderGlow::OnEnable() {
  lastColor = glowColor;
  _lit.clear();
  for (engine::MeshRenderer* r : gameObject()->GetComponentsInChildren<engine::MeshRenderer>()) {
    if (!r->enabled()) continue;
    _lit.push_back({r, r->glow});
    r->glow = kLit;
  }
  highlighted = true;
}

void ShaderGlow::OnDisable() {
  // Each renderer gets back the glow it had, so other effects on it are left as they were.
  for (auto& [renderer, before] : _lit)
    if (engine::MeshRenderer* r = renderer.get()) r->glow = before;
  _lit.clear();
  lastGlow = 0;
  highlighted = false;
}
