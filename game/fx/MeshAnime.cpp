#include "fx/MeshAnime.h"

void MeshAnime::Reflect(engine::TypeBuilder<MeshAnime>& t) {
  t.Field("onceFlg", &MeshAnime::onceFlg).Field("offsetAnimeYFlg", &MeshAnime::offsetAnimeYFlg)
      .Field("offsetSpd", &MeshAnime::offsetSpd).Field("animeSpeed", &MeshAnime::animeSpeed)
      .Field("uvX", &MeshAnime::uvX).Field("uvY", &MeshAnime::uvY).Field("delay", &MeshAnime::delay);
}
TB_REGISTER_COMPONENT(MeshAnime)

void MeshAnime::Start() {}
void MeshAnime::Update() {}
void MeshAnime::OnDisable() {}
