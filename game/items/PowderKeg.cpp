/*
 * Registers the keg and exposes its _healthy counter to reflection.
 */
#include "items/PowderKeg.h"

TB_REGISTER_COMPONENT(PowderKeg)

void PowderKeg::Reflect(engine::TypeBuilder<PowderKeg>& t) { t.Field("_healthy", &PowderKeg::_healthy); }
