#pragma once
// Row records of the configuration tables. Plain values: lookups hand out copies.
#include <cstdint>
#include <string>

/// One row of the item table, addressed by its row number (1, 2, 3 ... in file order).
struct STUItemConfig {
  std::string name;    ///< item name
  std::string icon;    ///< sprite below "DynamicLoad/" shown on the skill button
  std::string path;    ///< template below "DynamicLoad/" spawned when the item takes effect
  int32_t bullet = 0;  ///< number of uses
  float leadTime = 0;  ///< seconds between use and effect
  bool operator==(const STUItemConfig&) const = default;
};

/// One shop row, keyed by group number x 100 + row number.
struct STUShopConfig {
  std::string Color;
  int32_t Achievement = 0;
  int32_t Money = 0;
  int32_t Cash = 0;
  std::string Textures;
  bool operator==(const STUShopConfig&) const = default;
};

/// One skin of one role. An absent text (JSON null, or a skin that was not found) is empty.
struct STUIdMat {
  int32_t id = 0;          ///< skin id, unique across all roles
  std::string prefab;      ///< arena model below "DynamicLoad/"
  std::string skinname;
  std::string mat;         ///< material name; the variants add "_alpha", "_A", "_B" ...
  std::string uiprefab;    ///< lobby and results model below "DynamicLoad/"
  std::string head;        ///< sprite of the ranking list
  std::string head2;       ///< sprite of the screen markers
  std::string headpic;
  std::string color;
  int32_t type = 0;        ///< 1: on sale in the shop
  int32_t sellNum = 0;     ///< price in gold
  bool operator==(const STUIdMat&) const = default;
};

/// One server error code's entry; type 3 is ignored silently by the session.
struct STUErrorConfig {
  int32_t type = 0;
  std::string info;  ///< text shown to the player
  bool operator==(const STUErrorConfig&) const = default;
};

/// One row of the effect table ("/Config/ItemProperty.json"), read by member name.
struct STUEffectConfig {
  float continueTime = 0;  ///< seconds
  int32_t effectType = 0;  ///< 1 speed, 2 spawned object, 3 and 4 layer, other: nothing
  int32_t direction = 0;
  float speed = 0;
  float speedMax = 0;
  std::string path;
  int32_t itemID = 0;
  bool operator==(const STUEffectConfig&) const = default;
};
