/*
 * Moves an object along a line until a distance is used up, with the animator of its "body" child
 * held at speed 0. Init sets the line and starts the effect, Step moves and counts down, and Undo
 * sets the animator speed to 1.
 */
#include "items/BlowPerson.h"

#include <limits>

#include "character/Person.h"
#include "engine/Animator.h"

TB_REGISTER_COMPONENT(BlowPerson)

void BlowPerson::Init(engine::Vector3 forward, float blowDistance, float speed, std::function<void()> callback) {
  _forword = forward;
  _distance = blowDistance;
  _oldDistance = blowDistance;
  _speed = speed;
  num = 0;
  _oldPos = transform()->position();
  SetBodySpeed(0);
  // Ends by distance, not by time.
  Begin(std::numeric_limits<float>::infinity(), std::move(callback));
}

bool BlowPerson::Step(float dt) {
  ++num;
  engine::Vector3 step = _forword * (dt * _speed);
  engine::Vector3 to = transform()->position() + step;
  if (Person* p = GetComponent<Person>())
    p->SetMovePos(to.x, to.y, to.z);
  else
    transform()->SetPosition(to);
  _distance -= step.magnitude();
  // The last step is not shortened: distance 1 in steps of 0.3 ends after four steps, at 1.2. A
  // zero step also ends the effect, which has no time limit to stop it.
  return _distance > 0 && step.magnitude() > 0;
}

void BlowPerson::Undo() { SetBodySpeed(1); }

void BlowPerson::SetBodySpeed(float speed) {
  if (engine::Transform* body = transform()->Find("body"))
    if (auto* ani = body->gameObject()->GetComponent<engine::Animator>()) ani->speed = speed;
}
