#pragma once
// The 90-frame colour cycle of the pulsing screen effects (the vignette, the reversed-controls
// frame): `c0` towards `c1` over frames 1..29, `c1` towards `c2` over 30..59, `c2` back towards
// `c0` over 60..89; at 90 the count restarts and the colour stays for that frame.
#include "engine/Math.h"

namespace fx {

/// Advances `frame` by one and answers the colour for it (`current` on the restart frame).
inline engine::Color CycleColor(int& frame, engine::Color c0, engine::Color c1, engine::Color c2, engine::Color current) {
  auto mix = [](engine::Color a, engine::Color b, float f) {
    return engine::Color{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
  };
  ++frame;
  if (frame >= 90) {
    frame = 0;
    return current;
  }
  if (frame < 30) return mix(c0, c1, frame / 30.0f);
  if (frame < 60) return mix(c1, c2, (frame - 30) / 30.0f);
  return mix(c2, c0, (frame - 60) / 30.0f);
}

}  // namespace fx
