#include "config/ItemConfig.h"

#include "config/TableReader.h"

using namespace tb::config;

ItemConfig& ItemConfig::Instance() {
  static ItemConfig table;
  return table;
}

bool ItemConfig::Do(const tb::Json& obj, std::string* error) {
  bool ok = Guard("ItemConfig", error, [&] {
    STUItemConfig row;  // a short row keeps the previous row's values
    for (auto& [key, arr] : obj.items()) {
      if (!arr.is_array()) continue;
      for (size_t e = 0; e < arr.size(); ++e) {
        const tb::Json& r = arr[e];
        if (!r.is_object()) continue;
        int pos = 0;
        for (auto& [name, v] : r.items()) {
          std::string w = Where(key, e, name);
          switch (++pos) {
            case 1: row.name = ReadText(v, w); break;
            case 2: row.icon = ReadText(v, w); break;
            case 3: row.path = ReadText(v, w); break;
            case 4: row.bullet = ReadInt(v, w); break;
            case 5: row.leadTime = ReadReal(v, w); break;
            default: break;
          }
          if (pos >= 5) break;
        }
        int id = static_cast<int>(_configDic.size()) + 1;
        _configDic[id] = row;
      }
    }
  });
  if (ok) Log("item:" + std::to_string(_configDic.size()));
  return ok;
}

STUItemConfig ItemConfig::GetItem(int id) const {
  auto it = _configDic.find(id);
  return it == _configDic.end() ? STUItemConfig{} : it->second;
}
