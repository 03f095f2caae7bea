#pragma once
// The signed-in player's account, filled at log-in.
#include <string>
#include <utility>
#include <vector>

class UserInfo {
 public:
  /// The account of the run, created on first use.
  static UserInfo& Instance();

  /// Adds a role with its skins unless the role is already there (the first list wins).
  void AddHaveSikin(int roleId, const std::vector<int>& list);
  /// Appends a skin to a role already there, unless it is in its list; an unknown role is left alone.
  void AddHaveSikin(int roleId, int skinId);
  /// The skins of the role in use; null (with an error line) when the role has no entry.
  /// Points into the account; valid until roles are added.
  const std::vector<int>* GetHaveSikin() const;
  /// The skins of `person`; null when the role has no entry.
  const std::vector<int>* GetHaveSikin(int person) const;
  /// Moves to the next owned role (wrapping) with its first skin; the new role, or -1 when the
  /// role in use is not owned. With fewer than two roles nothing changes.
  int SelectNextPerson();
  /// Moves to the previous owned role (wrapping, and from a role not owned to the last one).
  int SelectBeforePerson();

  /// The player's uid exactly as the gate issued it.
  std::string UID;
  /// The role (character) in use.
  int PERSON = 0;
  /// The skin in use.
  int SKIN = 0;
  int GOLD = 0;
  /// Display name.
  std::string NAME;
  /// The resource server the gate named at log-in, as it named it; `host` is empty until then.
  struct ResourceServer {
    std::string host, port, resPath, versionPaht;
  } resourceServer;
  /// Role id to the skin ids owned for it, in the order the roles were added.
  std::vector<std::pair<int, std::vector<int>>> _haveSkinDic;

 private:
  void Take(size_t index);
  int IndexOf(int roleId) const;
};
