/*
 * Cuts each role object into skins by counting members: one header, then blocks of eleven. Do
 * appends one list per role, and the lookups scan those lists in order, so the first match wins.
 */
#include "config/SkinConfig.h"

#include "config/TableReader.h"

using namespace tb::config;

SkinConfig& SkinConfig::Instance() {
  static SkinConfig table;
  return table;
}

bool SkinConfig::Do(const tb::Json& obj, std::string* error) {
  bool ok = Guard("SkinConfig", error, [&] {
    ForEachRow(obj, [&](const std::string& key, size_t e, const tb::Json& r) {
      // Added before any member is read, so a role without skins still takes a number. The
      // reference below stays valid because the outer list does not grow until the next row.
      _configList.emplace_back();
      auto& role = _configList.back();
      STUIdMat skin;
      int pos = 0;  // 1 is the role header, then 2..12 repeat for every skin
      for (auto& [name, v] : r.items()) {
        std::string w = Where(key, e, name);
        ++pos;
        if (pos == 1) {
          // Only checks that the header is an integer; its value is not kept.
          ReadInt(v, w);
          continue;
        }
        switch (pos) {
          case 2: skin.id = ReadInt(v, w); break;
          case 3: skin.prefab = ReadText(v, w); break;
          case 4: skin.skinname = ReadText(v, w); break;
          case 5: skin.mat = ReadText(v, w); break;
          case 6: skin.uiprefab = ReadText(v, w); break;
          case 7: skin.head = ReadText(v, w); break;
          case 8: skin.head2 = ReadText(v, w); break;
          case 9: skin.headpic = ReadText(v, w); break;
          case 10: skin.color = ReadText(v, w); break;
          case 11: skin.type = ReadInt(v, w); break;
          case 12:
            skin.sellNum = ReadInt(v, w);
            role.push_back(skin);
            skin = STUIdMat{};
            // The next increment makes it 2, the id of the next skin, so a role with 2 skins has 1
            // + 22 = 23 members. A block that ends before position 12 is not added.
            pos = 1;
            break;
        }
      }
    });
  });
  Log("skin:" + std::to_string(_configList.size()));
  return ok;
}

int SkinConfig::GetSkinIndex(int roleId, int skinId) const {
  // Throws std::out_of_range for an unknown role, where GetSkin gives an empty record; test
  // HaveItem first.
  const auto& list = _configList.at(roleId);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].id == skinId) return static_cast<int>(i);
  return static_cast<int>(list.size());
}

int SkinConfig::GetRoleId(int skinId) const {
  for (size_t r = 0; r < _configList.size(); ++r)
    for (const auto& s : _configList[r])
      if (s.id == skinId) return static_cast<int>(r);
  return -1;
}

STUIdMat SkinConfig::GetSkin(int roleId, int skinId) const {
  // Role numbers come from the server and other clients: an unknown one has no skins.
  if (!HaveItem(roleId)) return {};
  for (const auto& s : _configList[roleId])
    if (s.id == skinId) return s;
  return {};
}
