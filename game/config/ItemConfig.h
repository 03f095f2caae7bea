#pragma once
// The item table, "/Config/ItemConfig.json": rows read by position, numbered from 1 in file
// order across all top-level arrays.
#include <map>
#include <string>

#include "config/ConfigRecords.h"
#include "engine/JsonFwd.h"

class ItemConfig {
 public:
  /// The table of the run, created empty on first use.
  static ItemConfig& Instance();

  /// Appends the rows of a parsed file and logs "item:" with the row count. False (with an
  /// error line, or the text in `error` when given) at the first member of the wrong kind; the
  /// rows read before it stay.
  bool Do(const engine::Json& obj, std::string* error = nullptr);

  bool HaveItem(int id) const { return _configDic.count(id) != 0; }
  /// Copy of row `id`; test HaveItem first (a missing row gives an empty record).
  STUItemConfig GetItem(int id) const;
  int Count() const { return static_cast<int>(_configDic.size()); }
  /// Empties the table (tests and benchmarks; the game loads once per run).
  void Clear() { _configDic.clear(); }

 private:
  std::map<int, STUItemConfig> _configDic;
};
