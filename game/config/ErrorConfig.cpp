/*
 * Fills a map from server code to type and text, and answers lookups with copies. Each row is read
 * by position, then checked against the stored codes before it goes in.
 */
#include "config/ErrorConfig.h"

#include "config/TableReader.h"

using namespace tb::config;

ErrorConfig& ErrorConfig::Instance() {
  static ErrorConfig table;
  return table;
}

bool ErrorConfig::Do(const tb::Json& obj, std::string* error) {
  bool ok = Guard("ErrorConfig", error, [&] {
    // Both variables outlive a row, so an empty row after the first repeats the last code and
    // fails the check below.
    int32_t code = 0;
    STUErrorConfig row;
    ForEachRow(obj, [&](const std::string& key, size_t e, const tb::Json& r) {
      ForEachField(r, key, e, 3, [&](int pos, const tb::Json& v, const std::string& w) {
        switch (pos) {
          case 1: code = ReadInt(v, w); break;
          case 2: row.type = ReadInt(v, w); break;
          case 3: row.info = ReadText(v, w); break;
        }
      });
      // Also catches codes left by an earlier Do when Clear was not called in between.
      if (_configDic.count(code))
        throw FormatError(Where(key, e, "") + ": code " + std::to_string(code) + " repeated");
      _configDic[code] = row;
    });
  });
  if (ok) Log("Error:" + std::to_string(_configDic.size()));
  return ok;
}

STUErrorConfig ErrorConfig::GetItem(int code) const {
  auto it = _configDic.find(code);
  return it == _configDic.end() ? STUErrorConfig{} : it->second;
}
