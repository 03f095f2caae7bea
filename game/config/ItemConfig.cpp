/*
 * Reads item rows by member position and numbers them in one run. Guard stops the load at the
 * first value of the wrong kind, and GetItem answers with a copy or an empty record.
 */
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
    ForEachRow(obj, [&](const std::string& key, size_t e, const tb::Json& r) {
      // Position alone decides the target; the member's name only serves the error text, and
      // members past the fifth are skipped.
      ForEachField(r, key, e, 5, [&](int pos, const tb::Json& v, const std::string& w) {
        switch (pos) {
          case 1: row.name = ReadText(v, w); break;
          case 2: row.icon = ReadText(v, w); break;
          case 3: row.path = ReadText(v, w); break;
          case 4: row.bullet = ReadInt(v, w); break;
          case 5: row.leadTime = ReadReal(v, w); break;
        }
      });
      // From an empty table, arrays of 3 and 2 rows get ids 1 to 3 and 4 to 5.
      int id = static_cast<int>(_configDic.size()) + 1;
      _configDic[id] = row;
    });
  });
  if (ok) Log("item:" + std::to_string(_configDic.size()));
  return ok;
}

STUItemConfig ItemConfig::GetItem(int id) const {
  auto it = _configDic.find(id);
  return it == _configDic.end() ? STUItemConfig{} : it->second;
}
