#include "match/BomScript.h"

TB_REGISTER_COMPONENT(BomScript)

void BomScript::Fly(float, float, const std::string&, std::function<void()>) {}
void BomScript::FixedUpdate() {}
void BomScript::OnTriggerEnter(engine::Collider&) {}
void BomScript::End() {}
void BomScript::SetShown(bool) {}
