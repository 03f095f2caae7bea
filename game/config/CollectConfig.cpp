/*
 * Turns the parsed loot file into two maps of integer lists and answers lookups from them. Do
 * appends, so numbering goes on from what the maps already hold until Clear empties them.
 */
#include "config/CollectConfig.h"

#include "config/TableReader.h"

using namespace tb::config;

CollectConfig& CollectConfig::Instance() {
  static CollectConfig table;
  return table;
}

bool CollectConfig::Do(const tb::Json& obj, std::string* error) {
  bool ok = Guard("CollectConfig", error, [&] {
    bool first = true;
    for (auto& [key, arr] : obj.items()) {
      if (!arr.is_array()) continue;
      auto& dic = first ? _configDic1 : _configDic2;
      first = false;
      for (size_t e = 0; e < arr.size(); ++e) {
        const tb::Json& list = arr[e];
        if (!list.is_array()) continue;
        std::vector<int> items;
        for (size_t i = 0; i < list.size(); ++i)
          items.push_back(ReadInt(list[i], Where(key, e, std::to_string(i))));
        // Next free index of the chosen map; skipped elements use none. From empty maps, a second
        // array of 3 lists and a third of 2 fill 0 to 2 and 3 to 4 of _configDic2.
        int index = static_cast<int>(dic.size());
        dic[index] = std::move(items);
      }
    }
  });
  if (ok) Log("Collect:" + std::to_string(_configDic1.size()));
  if (ok) Log("Collect:" + std::to_string(_configDic2.size()));
  return ok;
}

namespace {
const std::vector<int>& Find(const std::map<int, std::vector<int>>& dic, int index) {
  // Static, so the reference returned for a missing index outlives the call.
  static const std::vector<int> empty;
  auto it = dic.find(index);
  return it == dic.end() ? empty : it->second;
}
}  // namespace

const std::vector<int>& CollectConfig::GetCollectList1(int index) const { return Find(_configDic1, index); }
const std::vector<int>& CollectConfig::GetCollectList2(int index) const { return Find(_configDic2, index); }
