#pragma once
// The effect table, "/Config/ItemProperty.json": rows read by exact member name, numbered
// from 1 in file order.
#include <map>
#include <string>

#include "config/ConfigRecords.h"
#include "engine/JsonFwd.h"

class EffectConfig {
 public:
  static EffectConfig& Instance();

  /// Appends the rows of a parsed file and logs "effect:" with the row count. Members with
  /// other names are ignored; a missing member keeps the previous row's value.
  bool Do(const engine::Json& obj, std::string* error = nullptr);

  bool HaveEffect(int id) const { return _configDic.count(id) != 0; }
  /// Copy of row `id`; test HaveEffect first.
  STUEffectConfig GetEffect(int id) const;
  int Count() const { return static_cast<int>(_configDic.size()); }
  void Clear() { _configDic.clear(); }

 private:
  std::map<int, STUEffectConfig> _configDic;
};
