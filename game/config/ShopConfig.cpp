/*
 * Flattens nested arrays of shop rows into one map. Inner arrays are counted across the whole file
 * and object rows within each inner array; entries of another shape are skipped without using a
 * number.
 */
#include "config/ShopConfig.h"

#include "config/TableReader.h"

using namespace tb::config;

ShopConfig& ShopConfig::Instance() {
  static ShopConfig table;
  return table;
}

bool ShopConfig::Do(const tb::Json& obj, std::string* error) {
  bool ok = Guard("ShopConfig", error, [&] {
    // Starts over on each Do, so loading the same rows twice without Clear meets their own keys
    // and fails.
    int group = 0;
    for (auto& [key, arr] : obj.items()) {
      if (!arr.is_array()) continue;
      for (size_t g = 0; g < arr.size(); ++g) {
        const tb::Json& rows = arr[g];
        if (!rows.is_array()) continue;
        // An empty inner array still uses up a group number.
        ++group;
        int number = 0;
        for (size_t e = 0; e < rows.size(); ++e) {
          const tb::Json& r = rows[e];
          if (!r.is_object()) continue;
          ++number;
          STUShopConfig row;  // a short row leaves the rest empty
          const std::string array = key + "[" + std::to_string(g) + "]";
          ForEachField(r, array, e, 5, [&](int pos, const tb::Json& v, const std::string& w) {
            switch (pos) {
              case 1: row.Color = ReadText(v, w); break;
              case 2: row.Achievement = ReadInt(v, w); break;
              case 3: row.Money = ReadInt(v, w); break;
              case 4: row.Cash = ReadInt(v, w); break;
              case 5: row.Textures = ReadText(v, w); break;
            }
          });
          // Row 4 of group 2 gets 204. Row 101 of group 1 gets 201, so the first row of group 2 is
          // then refused.
          int id = group * 100 + number;
          if (_configDic.count(id))
            throw FormatError(Where(array, e, "") + ": key " + std::to_string(id) + " repeated");
          _configDic[id] = row;
        }
      }
    }
  });
  if (ok) Log("shop:" + std::to_string(_configDic.size()));
  return ok;
}

STUShopConfig ShopConfig::GetItem(int id) const {
  auto it = _configDic.find(id);
  return it == _configDic.end() ? STUShopConfig{} : it->second;
}
