/*
 * Wears a barrel down through two stages as bodies on layer "ITEM" enter it, swapping the visible
 * child at each stage. The second stage ends in a burst that collects nearby ground, removes it by
 * timer and then removes the barrel. In state 0 further entries change nothing.
 */
#include "items/GaSoLine.h"

#include <algorithm>

#include "engine/Physics.h"
#include "engine/Settings.h"
#include "items/ItemTime.h"

TB_REGISTER_COMPONENT(GaSoLine)

namespace {
constexpr float kGroundGoes = 1;
constexpr float kBarrelGoes = 2;
}  // namespace

void GaSoLine::Reflect(engine::TypeBuilder<GaSoLine>& t) {
  t.Field("_healthy1", &GaSoLine::_healthy1).Field("_healthy2", &GaSoLine::_healthy2).Field("_r", &GaSoLine::_r);
}

void GaSoLine::ShowLook(int hide, int show) {
  // Children are picked by index; a look the model lacks is skipped.
  if (hide < transform()->childCount()) transform()->GetChild(hide)->gameObject()->SetActive(false);
  if (show < transform()->childCount()) transform()->GetChild(show)->gameObject()->SetActive(true);
}

void GaSoLine::OnTriggerEnter(engine::Collider& other) {
  const std::string& name = other.gameObject()->name;
  if (std::find(_touchedList.begin(), _touchedList.end(), name) != _touchedList.end()) return;
  // The name is stored before the layer test, so bodies on other layers are remembered too, and
  // two bodies with the same name count once.
  _touchedList.push_back(name);
  if (other.gameObject()->layer != engine::LayerMask::NameToLayer("ITEM")) return;
  if (_currentState == 2) {
    // With both counters at 2, the second counted item damages the barrel and the fourth bursts
    // it.
    if (--_healthy1 > 0) return;
    ShowLook(0, 1);
    _currentState = 1;
  } else if (_currentState == 1) {
    if (--_healthy2 > 0) return;
    ShowLook(1, 2);
    _currentState = 0;
    std::vector<engine::Ref<engine::GameObject>> ground;
    for (engine::Collider* c :
         engine::Physics::OverlapSphere(transform()->position(), _r, engine::LayerMask::GetMask({"GROUND"})))
      ground.emplace_back(c->gameObject());
    // The ground goes after 1 s and the barrel after 2 s. The timer holds its own list of
    // references and tests each, since a piece may be gone by then.
    if (!ground.empty())
      ItemTime::After(kGroundGoes, [ground] {
        for (auto& g : ground)
          if (g) engine::Destroy(g.get());
      });
    engine::Destroy(gameObject(), kBarrelGoes);
  }
}
