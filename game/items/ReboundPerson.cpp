/*
 * Turns a projectile back by comparing its heading with the direction to the bearer on the ground
 * plane: Rebound measures the signed angle and TurnFor picks the turn.
 */
#include "items/ReboundPerson.h"

#include <algorithm>
#include <cmath>

TB_REGISTER_COMPONENT(ReboundPerson)

void ReboundPerson::Init(float stopTime, std::function<void()> callback) { Begin(stopTime, std::move(callback)); }

float ReboundPerson::TurnFor(float v) {
  float a = std::fabs(v);
  if (a < 10) return 180;
  float turn = a < 20 ? 120 : a < 40 ? 90 : 45;
  return v > 0 ? -turn : turn;
}

void ReboundPerson::Rebound(engine::GameObject* obj) {
  if (!obj) return;
  engine::Transform* t = obj->transform();
  engine::Vector3 d = transform()->position() - t->position();
  engine::Vector3 f = t->forward();
  float lf = std::hypot(f.x, f.z), ld = std::hypot(d.x, d.z);
  // Stays 0 when either ground-plane length is zero, which makes TurnFor answer a full 180.
  float v = 0;
  if (lf > 0 && ld > 0) {
    float c = std::clamp((f.x * d.x + f.z * d.z) / (lf * ld), -1.0f, 1.0f);
    v = std::acos(c) * 57.29578f;
    // Heading along z with the bearer at x 1, z 1 gives v = 45, and TurnFor answers -45, the
    // opposite sign.
    if (f.x * d.z - f.z * d.x > 0) v = -v;
  }
  t->SetRotation(engine::Quaternion::AngleAxis(TurnFor(v), engine::Vector3::up()) * t->rotation());
  t->SetPosition(t->position() - d * 0.5f);
}
