#pragma once
// The skin table, "/Config/SkinConfig.json": one role per object element; inside a role a
// header member, then 11 members per skin. A role's number is its position in the list.
#include <string>
#include <vector>

#include "config/ConfigRecords.h"
#include "engine/JsonFwd.h"

class SkinConfig {
 public:
  static SkinConfig& Instance();

  /// Appends the roles of a parsed file and logs "skin:" with the role count.
  bool Do(const engine::Json& obj, std::string* error = nullptr);

  /// Whether `i` is a role number (i < number of roles).
  bool HaveItem(int i) const { return i >= 0 && i < static_cast<int>(_configList.size()); }
  /// The skins of a valid role number, in file order (the table's own list).
  const std::vector<STUIdMat>& GetItem(int roleId) const { return _configList.at(roleId); }
  /// Every role (the table's own list).
  const std::vector<std::vector<STUIdMat>>& GetAll() const { return _configList; }
  /// 0-based position of skin `skinId` in the role's list; the list's length when absent.
  int GetSkinIndex(int roleId, int skinId) const;
  /// The lowest role whose list holds `skinId`; -1 when none does.
  int GetRoleId(int skinId) const;
  /// Copy of the role's first skin with id `skinId`; an empty record when there is none or the
  /// role is unknown.
  STUIdMat GetSkin(int roleId, int skinId) const;
  void Clear() { _configList.clear(); }

 private:
  std::vector<std::vector<STUIdMat>> _configList;
};
