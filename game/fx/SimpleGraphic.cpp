/*
 * Maps a quad's corner number to its texture coordinate; the mask wraps the index, so 4 gives
 * corner 0 again.
 */
#include "fx/SimpleGraphic.h"

engine::Vector2 SimpleGraphic::UV(int i) {
  static constexpr engine::Vector2 kUV[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  return kUV[i & 3];
}

void SimpleGraphic::Reflect(engine::TypeBuilder<SimpleGraphic>& t) { t.Field("corners", &SimpleGraphic::corners); }
TB_REGISTER_COMPONENT(SimpleGraphic)
