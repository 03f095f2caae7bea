#pragma once
// The magnet: at creation pulls every gold heap within `_r` of its owner to the owner.
#include <string>

#include "engine/Math.h"
#include "engine/Registry.h"
#include "items/ItemScript.h"

class ToolManager;

class Xitieshi : public ItemScript {
 public:
  /// Units per second of coins flying to a magnet's owner; shared by relayed magnet pulls.
  static float COINFLYSPEED;
  /// The flying-coin template for a heap value (gold, silver, else copper).
  static const engine::TemplateRef& CoinFor(const ToolManager& tm, int value);
  /// A coin of `value` flies from `from` to the character `uid`, who eats it on arrival.
  static void FlyCoin(engine::Vector3 from, const std::string& uid, int value);

  void Start() override;
  static void Reflect(engine::TypeBuilder<Xitieshi>& t);

  float _r = 4;
  float _flyspeed = 5;
};
