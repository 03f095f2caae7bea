#pragma once
// The loot table, "/Config/CollectConfig.json": the first array member gives the ghost-room
// lists, every later array member the whale-room lists. Index 0 is the ghost's (or the fish
// carrier's) list, index k the list of ranking place k-1.
#include <map>
#include <string>
#include <vector>

#include "engine/JsonFwd.h"

class CollectConfig {
 public:
  static CollectConfig& Instance();

  /// Appends the loot lists of a parsed file and logs "Collect:" twice: the number of ghost
  /// lists, then of whale lists.
  bool Do(const engine::Json& obj, std::string* error = nullptr);

  /// The ghost-room list stored under `index`; test HaveList1 first (missing: an empty list).
  const std::vector<int>& GetCollectList1(int index) const;
  /// The whale-room list stored under `index`; test HaveList2 first.
  const std::vector<int>& GetCollectList2(int index) const;
  bool HaveList1(int index) const { return _configDic1.count(index) != 0; }
  bool HaveList2(int index) const { return _configDic2.count(index) != 0; }
  int Count1() const { return static_cast<int>(_configDic1.size()); }
  int Count2() const { return static_cast<int>(_configDic2.size()); }
  void Clear() {
    _configDic1.clear();
    _configDic2.clear();
  }

 private:
  std::map<int, std::vector<int>> _configDic1;
  std::map<int, std::vector<int>> _configDic2;
};
