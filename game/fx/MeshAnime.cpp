/*
 * Drives a material's texture offset and scale from elapsed time, either scrolling vertically or
 * stepping through sheet cells. Update recomputes the cell from `timer`, so skipped frames do not
 * slow the animation, and OnDisable rewinds the state for the next play.
 */
#include "fx/MeshAnime.h"

#include "engine/Renderer.h"
#include "engine/World.h"

void MeshAnime::Reflect(engine::TypeBuilder<MeshAnime>& t) {
  t.Field("onceFlg", &MeshAnime::onceFlg)
      .Field("offsetAnimeYFlg", &MeshAnime::offsetAnimeYFlg)
      .Field("offsetSpd", &MeshAnime::offsetSpd)
      .Field("animeSpeed", &MeshAnime::animeSpeed)
      .Field("uvX", &MeshAnime::uvX)
      .Field("uvY", &MeshAnime::uvY)
      .Field("initOffset", &MeshAnime::initOffset)
      .Field("delay", &MeshAnime::delay);
}
TB_REGISTER_COMPONENT(MeshAnime)

void MeshAnime::Start() {
  if (auto* r = GetComponent<engine::MeshRenderer>()) thisMaterial = r->material;
  // `delay` itself is counted down, so OnDisable needs this saved value to restore the wait.
  delayBck = delay;
}

void MeshAnime::Update() {
  const float dt = engine::Time::deltaTime();
  if (delay > 0) delay -= dt;
  else timer += dt;
  if (offsetAnimeYFlg) {
    mainTextureOffset.y += offsetSpd * dt;
    if (mainTextureOffset.y > 1) mainTextureOffset.y = 0;
    return;
  }
  const int cells = uvX * uvY;
  // Without this exit a zero count would divide by zero below.
  if (uvX <= 0 || uvY <= 0) return;
  mainTextureScale = {1.0f / uvX, 1.0f / uvY};
  // The last cell is shown for one update; from the next one on, a one-shot animation rests at
  // `initOffset`.
  if (_reachedLast) {
    mainTextureOffset = initOffset;
    return;
  }
  const int n = static_cast<int>(timer * animeSpeed) % cells;
  // Cells run left to right from the top row, with y measured from the bottom. On a 4 x 2 sheet,
  // cell 0 is at (0, 0.5) and cell 5 at (0.25, 0).
  mainTextureOffset = {static_cast<float>(n % uvX) / uvX, 1 - 1.0f / uvY - static_cast<float>(n / uvX) / uvY};
  if (onceFlg && n == cells - 1) _reachedLast = true;
}

void MeshAnime::OnDisable() {
  // The effect stopped playing: back to the start for the next time it plays.
  mainTextureOffset = {};
  mainTextureScale = {};
  timer = 0;
  initOffset = {};
  delay = delayBck;
  _reachedLast = false;
}
