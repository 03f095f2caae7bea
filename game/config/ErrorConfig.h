#pragma once
// The error table, "/Config/ErrorInfo.json": server result code to the text shown.
#include <map>
#include <string>

#include "config/ConfigRecords.h"
#include "engine/JsonFwd.h"

class ErrorConfig {
 public:
  static ErrorConfig& Instance();

  /// Appends the entries of a parsed file (code, type, info by position) and logs "Error:"
  /// with the entry count. A repeated code is a format error.
  bool Do(const engine::Json& obj, std::string* error = nullptr);

  bool HaveItem(int code) const { return _configDic.count(code) != 0; }
  /// Copy of the entry; test HaveItem first.
  STUErrorConfig GetItem(int code) const;
  int Count() const { return static_cast<int>(_configDic.size()); }
  void Clear() { _configDic.clear(); }

 private:
  std::map<int, STUErrorConfig> _configDic;
};
