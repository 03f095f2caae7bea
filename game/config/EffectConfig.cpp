/*
 * Fills the effect table from parsed rows and hands out copies by row number. One record is reused
 * for all rows of a load, so values carry over from row to row.
 */
#include "config/EffectConfig.h"

#include "config/TableReader.h"

using namespace tb::config;

EffectConfig& EffectConfig::Instance() {
  static EffectConfig table;
  return table;
}

bool EffectConfig::Do(const tb::Json& obj, std::string* error) {
  bool ok = Guard("EffectConfig", error, [&] {
    // Declared outside the row loop so that a missing member inherits: after a row with Speed 2.5,
    // a row without Speed also stores 2.5.
    STUEffectConfig row;
    ForEachRow(obj, [&](const std::string& key, size_t e, const tb::Json& r) {
      for (auto& [name, v] : r.items()) {
        std::string w = Where(key, e, name);
        if (name == "ContinueTime") row.continueTime = ReadReal(v, w);
        else if (name == "EffectType") row.effectType = ReadInt(v, w);
        else if (name == "Direction") row.direction = ReadInt(v, w);
        else if (name == "Speed") row.speed = ReadReal(v, w);
        else if (name == "SpeedMax") row.speedMax = ReadReal(v, w);
        else if (name == "Path") row.path = ReadText(v, w);
        else if (name == "ItemID") row.itemID = ReadInt(v, w);
      }
      // Continues after the rows already stored: with 4 present, the next id is 5.
      int id = static_cast<int>(_configDic.size()) + 1;
      _configDic[id] = row;
    });
  });
  if (ok) Log("effect:" + std::to_string(_configDic.size()));
  return ok;
}

STUEffectConfig EffectConfig::GetEffect(int id) const {
  auto it = _configDic.find(id);
  return it == _configDic.end() ? STUEffectConfig{} : it->second;
}
