/*
 * Moves one bomb per physics step until its distance is used up or it touches a character this
 * client controls. Fly must come first, since both FixedUpdate and OnTriggerEnter do nothing while
 * _fly is false. Either way out leads through End.
 */
#include "match/BomScript.h"

#include <cmath>

#include "character/Person.h"
#include "engine/Physics.h"
#include "engine/Renderer.h"
#include "engine/World.h"
#include "items/ItemRelay.h"
#include "match/BomManager.h"

TB_REGISTER_COMPONENT(BomScript)

void BomScript::Fly(float speed, float dis, const std::string& style, std::function<void()> fun) {
  _fly = true;
  _speed = speed;
  _dis = dis;
  _style = style;
  _endCallback = std::move(fun);
  _forword = transform()->forward();
}

void BomScript::FixedUpdate() {
  if (!_fly) return;
  engine::Transform* t = transform();
  float step = _speed * engine::Time::deltaTime();
  t->Translate(_forword * step);
  auto faceAlongPath = [&] {
    engine::Vector3 p = t->position();
    // The target lies one step ahead of the last movement: from 3 to 5 along an axis gives 2 * 5 -
    // 3 = 7.
    t->LookAt(p * 2.0f - _oldPos);
    _oldPos = p;
  };
  if (_style == "1") {
    t->LookAt(t->position() + _forword);
  } else if (_style == "2") {
    ++_index;
    t->Translate(t->right() * (std::sin(_index * 0.1f) * 0.1f));
    faceAlongPath();
  } else if (_style == "3") {
    ++_index;
    t->Translate(t->right() * (std::sin(_index * 0.1f) * 0.2f) + t->forward() * (std::cos(_index * 0.1f) * 0.3f));
    faceAlongPath();
  } else if (_style == "4" && step > 0) {
    // Blinks: gone from the first step until 0.1 units flown, again every 0.16 units.
    ++_index;
    t->Translate(t->forward() * step);
    if (_index == 1) SetShown(false);
    // With a step of 0.04 the bomb hides at index 1, shows at 2 (0.1 / 0.04 cut to a whole number)
    // and restarts after 5, the first index above 4.
    if (_index == static_cast<int>(0.1f / step)) SetShown(true);
    if (_index > 0.16f / step) _index = 0;
  }
  // Sideways sway and the extra moves of the styles are not counted, just the launch direction.
  _dis -= step * _forword.magnitude();
  if (_dis < 0) End();
}

void BomScript::OnTriggerEnter(engine::Collider& other) {
  if (!_fly) return;
  Person* p = ItemRelay::ControlledPerson(other);
  if (!p) return;
  p->Bom(gameObject());
  End();
}

void BomScript::End() {
  _fly = false;
  // The name is copied before the callback destroys the salvo, because Remove still needs it.
  std::string name = gameObject()->name;
  if (auto callback = std::move(_endCallback)) callback();
  if (BomManager* bm = BomManager::Instance()) bm->Remove(name);
}

void BomScript::SetShown(bool shown) {
  for (auto* r : gameObject()->GetComponentsInChildren<engine::MeshRenderer>(true)) r->SetEnabled(shown);
  // The collider is switched with the renderers, so a hidden bomb touches nobody.
  if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(shown);
}
