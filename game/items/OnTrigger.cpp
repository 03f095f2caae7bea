/*
 * Forwards controlled characters that enter the ring's trigger to Tiantianquan::Touch.
 */
#include "items/OnTrigger.h"

#include "items/ItemRelay.h"
#include "items/Tiantianquan.h"

TB_REGISTER_COMPONENT(OnTrigger)

void OnTrigger::Reflect(engine::TypeBuilder<OnTrigger>& t) { t.Field("tian", &OnTrigger::tian); }

void OnTrigger::Awake() {
  // A reference set on the template wins; without either source, entries are ignored.
  if (!tian) tian = gameObject()->GetComponentInParent<Tiantianquan>();
}

void OnTrigger::OnTriggerEnter(engine::Collider& other) {
  if (Tiantianquan* donut = tian.get())
    if (Person* p = ItemRelay::ControlledPerson(other)) donut->Touch(p);
}
