/*
 * Keeps the owned roles and their skins in one ordered list of pairs and moves the role in use
 * through it. Lookups go through IndexOf, a linear search whose -1 means the role is not owned.
 * The two select methods work out a neighbouring index and leave it to Take to change the role and
 * its skin together.
 */
#include "session/UserInfo.h"

#include <algorithm>

#include "engine/Log.h"

UserInfo& UserInfo::Instance() {
  static UserInfo instance;
  return instance;
}

int UserInfo::IndexOf(int roleId) const {
  for (size_t i = 0; i < _haveSkinDic.size(); ++i)
    if (_haveSkinDic[i].first == roleId) return static_cast<int>(i);
  return -1;
}

void UserInfo::AddHaveSikin(int roleId, const std::vector<int>& list) {
  if (IndexOf(roleId) >= 0) return;
  _haveSkinDic.emplace_back(roleId, list);
}

void UserInfo::AddHaveSikin(int roleId, int skinId) {
  int i = IndexOf(roleId);
  if (i < 0) return;
  auto& skins = _haveSkinDic[static_cast<size_t>(i)].second;
  if (std::find(skins.begin(), skins.end(), skinId) == skins.end()) skins.push_back(skinId);
}

const std::vector<int>* UserInfo::GetHaveSikin() const {
  const std::vector<int>* skins = GetHaveSikin(PERSON);
  if (!skins) engine::Log::Error("_person " + std::to_string(PERSON) + " " + std::to_string(_haveSkinDic.size()));
  return skins;
}

const std::vector<int>* UserInfo::GetHaveSikin(int person) const {
  int i = IndexOf(person);
  return i < 0 ? nullptr : &_haveSkinDic[static_cast<size_t>(i)].second;
}

void UserInfo::Take(size_t index) {
  PERSON = _haveSkinDic[index].first;
  // A role listed without skins keeps the skin in use.
  if (!_haveSkinDic[index].second.empty()) SKIN = _haveSkinDic[index].second.front();
}

int UserInfo::SelectNextPerson() {
  if (_haveSkinDic.size() < 2) return PERSON;
  int i = IndexOf(PERSON);
  if (i < 0) return -1;
  // Wraps past the end: with three roles, index 2 gives (2 + 1) % 3 = 0.
  Take((static_cast<size_t>(i) + 1) % _haveSkinDic.size());
  return PERSON;
}

int UserInfo::SelectBeforePerson() {
  if (_haveSkinDic.size() < 2) return PERSON;
  int i = IndexOf(PERSON);
  // Index 0 and the -1 of an unowned role both go to the last entry.
  Take(i <= 0 ? _haveSkinDic.size() - 1 : static_cast<size_t>(i) - 1);
  return PERSON;
}
