#pragma once
// The magnet: at creation pulls every gold heap within `_r` of its owner to the owner.
#include "engine/Registry.h"
#include "items/ItemScript.h"

class Xitieshi : public ItemScript {
 public:
  /// Units per second of coins flying to a magnet's owner; shared by relayed magnet pulls.
  static float COINFLYSPEED;

  void Start() override;
  static void Reflect(engine::TypeBuilder<Xitieshi>& t);

  float _r = 4;
  float _flyspeed = 5;
};
