// The account record: owned skins per role and walking the owned roles.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "session/UserInfo.h"

namespace {

using Roles = std::vector<std::pair<int, std::vector<int>>>;

// Builds an account record by adding the roles in the order given, which is the order the walk
// over the roles follows later. The current role and skin are set directly and not checked against
// the list, so a test can also start from a role that is not owned. The tests below cover adding
// skins, reading them back and stepping to the next or previous role.
UserInfo WithRoles(const Roles& roles, int person, int skin) {
  UserInfo u;
  for (auto& [role, skins] : roles) u.AddHaveSikin(role, skins);
  u.PERSON = person;
  u.SKIN = skin;
  return u;
}

}  // namespace

TEST(SessionUserInfo, AddingSkinsKeepsTheFirstListAndSkipsUnknownRolesAndRepeats) {
  UserInfo u;
  u.AddHaveSikin(2, std::vector<int>{300});
  u.AddHaveSikin(0, std::vector<int>{100, 101});
  u.AddHaveSikin(2, std::vector<int>{301, 302});  // already there: the first list wins
  u.AddHaveSikin(2, 303);
  u.AddHaveSikin(2, 300);  // already owned
  u.AddHaveSikin(7, 800);  // role not owned: left alone
  // Role 2 stays ahead of role 0 because it was added first; the list is not sorted by role.
  EXPECT_EQ(u._haveSkinDic, (Roles{{2, {300, 303}}, {0, {100, 101}}}));
  ASSERT_NE(u.GetHaveSikin(0), nullptr);
  EXPECT_EQ(*u.GetHaveSikin(0), (std::vector<int>{100, 101}));
  EXPECT_EQ(u.GetHaveSikin(7), nullptr);
}

TEST(SessionUserInfo, TheSkinsOfARoleNotOwnedAreAnErrorNamingTheRole) {
  engine::Log::SetQuiet(true);
  engine::LogCapture log;
  UserInfo u = WithRoles({{0, {100}}, {1, {200}}}, 5, 0);
  // Without an argument the lookup uses PERSON. Role 5 is not among the two roles owned, so the
  // result is null and the log line carries 5 and 2.
  EXPECT_EQ(u.GetHaveSikin(), nullptr);
  EXPECT_TRUE(log.Contains("_person 5 2"));
  u.PERSON = 1;
  ASSERT_NE(u.GetHaveSikin(), nullptr);
  EXPECT_EQ(*u.GetHaveSikin(), (std::vector<int>{200}));
  // The setting is global to the log, so it is switched back for the tests that follow.
  engine::Log::SetQuiet(false);
}

struct WalkCase {
  const char* name;
  Roles roles;
  int person;
  // The role returned and the skin selected afterwards; -1 means that the current role was not
  // found.
  int nextAnswer, nextSkin;
  int beforeAnswer, beforeSkin;
};

TEST(SessionUserInfo, NextAndPreviousRoleWrapAroundTheOwnedRolesInOrder) {
  // A step also selects the first skin of the new role: from role 3, next wraps to role 1 with
  // skin 200. A single role returns itself and leaves the skin alone. From role 9, which is not
  // owned, next gives -1 and changes nothing, while previous goes to the last role.
  const WalkCase cases[] = {
      {"one role", {{1, {200, 201}}}, 1, 1, 999, 1, 999},
      {"last to first", {{1, {200}}, {2, {300}}, {3, {400, 401}}}, 3, 1, 200, 2, 300},
      {"first to last", {{1, {200}}, {2, {300}}, {3, {400, 401}}}, 1, 2, 300, 3, 400},
      {"role not owned", {{1, {200}}, {2, {300}}}, 9, -1, 999, 2, 300},
      {"insertion order, not key order", {{5, {600}}, {0, {100}}, {3, {400}}}, 0, 3, 400, 5, 600},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No role has skin 999, so finding it afterwards means that the step left the skin as it was.
    UserInfo next = WithRoles(c.roles, c.person, 999);
    EXPECT_EQ(next.SelectNextPerson(), c.nextAnswer);
    EXPECT_EQ(next.PERSON, c.nextAnswer == -1 ? c.person : c.nextAnswer);
    EXPECT_EQ(next.SKIN, c.nextSkin);
    UserInfo before = WithRoles(c.roles, c.person, 999);
    EXPECT_EQ(before.SelectBeforePerson(), c.beforeAnswer);
    EXPECT_EQ(before.PERSON, c.beforeAnswer);
    EXPECT_EQ(before.SKIN, c.beforeSkin);
  }
}
