/*
 * Spins its object by a fixed step per Update, 0.16 degrees at the default speed, so the turning
 * rate follows the frame rate.
 */
#include "fx/RotateMe.h"

void RotateMe::Update() { transform()->Rotate({0, 0.02f * _speed, 0}); }

void RotateMe::Reflect(engine::TypeBuilder<RotateMe>& t) { t.Field("_speed", &RotateMe::_speed); }
TB_REGISTER_COMPONENT(RotateMe)
