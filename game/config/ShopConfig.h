#pragma once
// The shop table, "/Config/ShopConfig.json": groups (arrays inside the top-level arrays)
// numbered from 1 across the file; row key = group x 100 + row number in the group.
#include <map>
#include <string>

#include "config/ConfigRecords.h"
#include "engine/JsonFwd.h"

class ShopConfig {
 public:
  static ShopConfig& Instance();

  /// Appends the rows of a parsed file and logs "shop:" with the row count. A repeated key
  /// (a group of more than 99 rows running into the next group) is a format error.
  bool Do(const engine::Json& obj, std::string* error = nullptr);

  bool HaveItem(int id) const { return _configDic.count(id) != 0; }
  STUShopConfig GetItem(int id) const;
  int Count() const { return static_cast<int>(_configDic.size()); }
  void Clear() { _configDic.clear(); }

 private:
  std::map<int, STUShopConfig> _configDic;
};
