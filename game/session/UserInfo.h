#pragma once
// The signed-in player's account, filled at log-in.
#include <string>
#include <utility>
#include <vector>

class UserInfo {
 public:
  /// The account of the run, created on first use.
  static UserInfo& Instance();

  /// The player's uid exactly as the gate issued it.
  std::string UID;
  /// The role (character) in use.
  int PERSON = 0;
  /// The skin in use.
  int SKIN = 0;
  int GOLD = 0;
  /// Display name.
  std::string NAME;
  /// Role id to the skin ids owned for it, in the order the roles were added.
  std::vector<std::pair<int, std::vector<int>>> _haveSkinDic;
};
