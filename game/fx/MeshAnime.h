#pragma once
// A sprite-sheet animator for an effect's material: steps the main texture's offset and scale
// through `uvX` x `uvY` cells at `animeSpeed` cells per second while the effect plays (its
// object is active), or scrolls the offset's y. The window reads the texture offset and scale.
#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class MeshAnime : public engine::Component {
 public:
  void Start() override;
  void Update() override;
  void OnDisable() override;
  static void Reflect(engine::TypeBuilder<MeshAnime>& t);

  bool onceFlg = false;
  bool offsetAnimeYFlg = false;
  /// The renderer's material name, taken before the first frame.
  std::string thisMaterial;
  float offsetSpd = 1;
  float animeSpeed = 30;  ///< cells per second
  int uvX = 1, uvY = 1;
  engine::Vector2 initOffset;
  float delay = 0, delayBck = 0, timer = 0;
  /// "_MainTex" offset and scale (texture units).
  engine::Vector2 mainTextureOffset;
  engine::Vector2 mainTextureScale{1, 1};

 private:
  bool _reachedLast = false;
};
