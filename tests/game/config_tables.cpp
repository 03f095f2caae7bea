// Reading rules of the configuration tables, on small fixture files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "config/CollectConfig.h"
#include "config/ConfigManager.h"
#include "config/EffectConfig.h"
#include "config/ErrorConfig.h"
#include "config/ItemConfig.h"
#include "config/ShopConfig.h"
#include "config/SkinConfig.h"
#include "engine/Log.h"
#include "platform/Json.h"
#include "support/Files.h"
#include "support/GameReset.h"

namespace {

// Parse is told not to throw, so malformed text fails the is_object check with the file name in
// the message. EXPECT is used because ASSERT cannot return from a function with a result; the
// caller still gets whatever was parsed.
tb::Json Fixture(const std::string& name) {
  tb::Json j = tb::Json::parse(tbtest::ReadFile(std::string(TB_FIXTURES) + "/config/" + name), nullptr, false);
  EXPECT_TRUE(j.is_object()) << name;
  return j;
}

// The tables are singletons that outlive a test, and loading adds to the rows already there.
// Resetting before and after keeps ids from shifting in the next test and leaves no fixture rows
// to other suites.
class ConfigTables : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetQuiet(true);
    tbtest::ResetConfigTables();
  }
  void TearDown() override {
    tbtest::ResetConfigTables();
    engine::Log::SetQuiet(false);
  }
};

TEST_F(ConfigTables, ItemRowsAreNumberedAcrossArraysAndShortRowsKeepThePreviousValues) {
  // The capture has to exist before the load, since the row total is written to the log while Do
  // runs.
  engine::LogCapture log;
  ItemConfig& t = ItemConfig::Instance();
  ASSERT_TRUE(t.Do(Fixture("item_rows.json")));
  EXPECT_TRUE(log.Contains("item:5"));
  ASSERT_EQ(t.Count(), 5);
  // Ids start at 1, so 0 and 6 are the nearest misses on either side of five rows.
  EXPECT_FALSE(t.HaveItem(0));
  EXPECT_FALSE(t.HaveItem(6));

  struct Case {
    int id;
    STUItemConfig row;
  } cases[] = {
      {1, {"Poop", "Icon/poop", "Item/Poop", 3, 0.5f}},
      {2, {"Snowball", "Icon/snow", "Item/Snow", 1, 1.0f}},
      {3, {"Fishbone", "", "Item/Fish", 5, 0.2f}},  // null icon: absent text
      {4, {"Short", "Icon/short", "Item/Short", 5, 0.2f}},  // bullet and lead time of row 3
      {5, {"Last", "Icon/last", "Item/Last", 10, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(t.GetItem(c.id), c.row);
  }
}

// The error path counts from 0 while ids count from 1: Items[1] is the second row, which would
// have become item 2. Item 1 was stored before the error and is not rolled back.
TEST_F(ConfigTables, AnIntegerWhereARealBelongsStopsTheItemFileAndKeepsTheRowsBefore) {
  std::string error;
  ItemConfig& t = ItemConfig::Instance();
  EXPECT_FALSE(t.Do(Fixture("item_int_leadtime.json"), &error));
  EXPECT_NE(error.find("Items[1].t"), std::string::npos) << error;
  EXPECT_EQ(t.Count(), 1);
  EXPECT_EQ(t.GetItem(1).leadTime, 1.0f);
}

TEST_F(ConfigTables, ShopKeysAreGroupTimesHundredPlusRowAcrossTopLevelArrays) {
  ShopConfig& t = ShopConfig::Instance();
  ASSERT_TRUE(t.Do(Fixture("shop_groups.json")));
  // Both numbers in a key start at 1: group 2, row 1 gives 2 * 100 + 1 = 201. The group number
  // runs on into the second array, so its first group is 3 and not 1 again.
  EXPECT_EQ(t.Count(), 4);
  EXPECT_EQ(t.GetItem(101), (STUShopConfig{"white", 0, 0, 0, "tex_a1"}));
  EXPECT_EQ(t.GetItem(102), (STUShopConfig{"blue", 1, 500, 5, "tex_a2"}));
  EXPECT_EQ(t.GetItem(201), (STUShopConfig{"green", 2, 800, 8, "tex_b1"}));
  // The third group is the first of the second array; its short row leaves the rest empty.
  EXPECT_EQ(t.GetItem(301), (STUShopConfig{"red", 5, 0, 0, ""}));
  // Group 1 has two rows, so the next key after 102 is free; the jump to 201 leaves a gap and
  // lookups must not assume consecutive keys.
  EXPECT_FALSE(t.HaveItem(103));
}

TEST_F(ConfigTables, AGroupOfMoreThan99RowsRunsIntoTheNextGroupAndIsAFormatError) {
  tb::Json big = tb::Json::array();
  // Row r of group 1 gets key 100 + r and Achievement r - 1. The last one, r = 101, lands on 201
  // with Achievement 100, which is also the key of the first row of group 2.
  for (int i = 0; i < 101; ++i) big.push_back({{"c", "x"}, {"a", i}});
  tb::Json file = {{"Groups", tb::Json::array({big, tb::Json::array({{{"c", "y"}}})})}};
  std::string error;
  EXPECT_FALSE(ShopConfig::Instance().Do(file, &error));
  EXPECT_NE(error.find("201"), std::string::npos) << error;
  // The value 100 tells the two claimants apart: the row stored first keeps the key, and the
  // clashing one does not overwrite it.
  EXPECT_EQ(ShopConfig::Instance().GetItem(201).Achievement, 100);  // row 101 of group 1 stays
}

TEST_F(ConfigTables, SkinRolesReadElevenMembersPerSkinAndDropAnIncompleteTail) {
  engine::LogCapture log;
  SkinConfig& t = SkinConfig::Instance();
  ASSERT_TRUE(t.Do(Fixture("skin_roles.json")));
  EXPECT_TRUE(log.Contains("skin:3"));
  ASSERT_EQ(t.GetAll().size(), 3u);
  // The first member of a role is its header, so the number of skins is (members - 1) / 11 rounded
  // down: 22 / 11 = 2, and 27 / 11 = 2 with 5 over.
  EXPECT_EQ(t.GetItem(0).size(), 2u);  // 1 + 22 members
  EXPECT_EQ(t.GetItem(1).size(), 2u);  // 1 + 27 members: the last five dropped
  EXPECT_EQ(t.GetItem(2).size(), 4u);
  EXPECT_TRUE(t.HaveItem(2));
  EXPECT_FALSE(t.HaveItem(3));

  // The second argument is a skin id, not a position in the role. Comparing the whole record also
  // proves the order in which the eleven members are read.
  STUIdMat a2 = t.GetSkin(0, 2);
  EXPECT_EQ(a2, (STUIdMat{2, "P/a2", "A2", "", "U/a2", "H/a2", "H2/a2", "HP/a2", "blue", 1, 300}));
  EXPECT_EQ(t.GetSkin(0, 3), STUIdMat{});  // not in this role: empty record
  EXPECT_EQ(t.GetSkin(-1, 1), STUIdMat{});  // unknown roles, as a push may name them
  EXPECT_EQ(t.GetSkin(99, 1), STUIdMat{});

  // A skin missing from the role gives the size of the role's list, not -1: 4 for role 2 and 2 for
  // role 0. A caller must compare the index with the size before using it.
  struct Case {
    int role, skin, index;
  } indexCases[] = {{2, 5, 0}, {2, 10, 3}, {2, 99, 4}, {0, 7, 2}};
  for (const Case& c : indexCases) EXPECT_EQ(t.GetSkinIndex(c.role, c.skin), c.index) << c.role << "/" << c.skin;

  // Here a skin that no role owns does give -1, and GetSkin accepts that value and answers with an
  // empty record.
  struct RoleCase {
    int skin, role;
  } roleCases[] = {{7, 1}, {1, 0}, {10, 2}, {9, -1}, {0, -1}};
  for (const RoleCase& c : roleCases) EXPECT_EQ(t.GetRoleId(c.skin), c.role) << c.skin;
}

TEST_F(ConfigTables, TheFirstLootArrayServesGhostRoomsAndLaterArraysContinueTheWhaleLists) {
  engine::LogCapture log;
  CollectConfig& t = CollectConfig::Instance();
  ASSERT_TRUE(t.Do(Fixture("collect_lists.json")));
  EXPECT_TRUE(log.Contains("Collect:3"));
  EXPECT_TRUE(log.Contains("Collect:4"));
  // The two kinds of list are numbered separately, each from 0. Lists of the second kind keep
  // counting over array borders, so indexes 0 to 3 are valid and 4 is one past the end.
  EXPECT_EQ(t.Count1(), 3);
  EXPECT_EQ(t.GetCollectList1(0), (std::vector<int>{1, 2}));
  EXPECT_EQ(t.GetCollectList1(2), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(t.Count2(), 4);
  EXPECT_EQ(t.GetCollectList2(1), (std::vector<int>{8, 9}));
  EXPECT_EQ(t.GetCollectList2(2), (std::vector<int>{10}));
  EXPECT_EQ(t.GetCollectList2(3), (std::vector<int>{12, 13}));
  EXPECT_FALSE(t.HaveList2(4));
}

TEST_F(ConfigTables, ErrorEntriesKeepThePreviousValuesAndARepeatedCodeIsAFormatError) {
  ErrorConfig& t = ErrorConfig::Instance();
  ASSERT_TRUE(t.Do(Fixture("error_rows.json")));
  EXPECT_EQ(t.GetItem(500), (STUErrorConfig{1, "Request failed"}));
  // Each member is inherited on its own: -300 brings a new type 3 but keeps the text of 500, and
  // -1 keeps both.
  EXPECT_EQ(t.GetItem(-300), (STUErrorConfig{3, "Request failed"}));
  EXPECT_EQ(t.GetItem(-1), (STUErrorConfig{3, "Request failed"}));
  EXPECT_FALSE(t.HaveItem(200));

  // Starting from an empty table, the second file can only clash with itself.
  t.Clear();
  std::string error;
  EXPECT_FALSE(t.Do(Fixture("error_repeat.json"), &error));
  EXPECT_NE(error.find("-50"), std::string::npos) << error;
  EXPECT_EQ(t.GetItem(-50).info, "Session expired");
}

TEST_F(ConfigTables, EffectRowsAreReadByExactNameAndMissingMembersKeepThePreviousRow) {
  EffectConfig& t = EffectConfig::Instance();
  ASSERT_TRUE(t.Do(Fixture("effect_rows.json")));
  ASSERT_EQ(t.Count(), 3);
  // With no row before it, the first row takes zero or empty text for what it lacks. Its 1.5 then
  // shows up in rows 2 and 3, which inherit it.
  EXPECT_EQ(t.GetEffect(1), (STUEffectConfig{0, 0, 0, 1.5f, 0, "", 3}));
  EXPECT_EQ(t.GetEffect(2), (STUEffectConfig{2.5f, 1, 2, 1.5f, 3.0f, "Fx/a", 4}));
  // "speed" in lower case is another member; null gives an absent path.
  EXPECT_EQ(t.GetEffect(3), (STUEffectConfig{2.5f, 1, 2, 1.5f, 3.0f, "", 4}));

  // There is no Clear here on purpose of the count below: a second load appends, so the 3 rows
  // present plus 1 good row give 4.
  std::string error;
  EXPECT_FALSE(t.Do(Fixture("effect_real_type.json"), &error));
  EXPECT_NE(error.find("EffectType"), std::string::npos) << error;
  EXPECT_EQ(t.Count(), 4);  // the first row of the failing file stays
}

TEST_F(ConfigTables, WrongKindsAreFormatErrorsNamingTheMember) {
  // Each file holds one bad member under an arbitrary top-level name, and the reported path starts
  // with that name. Numbers are not converted either: 1.0 is refused where an integer belongs,
  // although it is whole.
  struct Case {
    const char* what;
    // Lambdas without captures convert to this plain function pointer, which lets one loop drive
    // five unrelated singletons.
    bool (*load)(const tb::Json&, std::string*);
    tb::Json file;
    const char* member;
  } cases[] = {
      {"item bullet as text", [](const tb::Json& j, std::string* e) { return ItemConfig::Instance().Do(j, e); },
       {{"I", {{{"a", "n"}, {"b", "i"}, {"c", "p"}, {"d", "3"}}}}}, "I[0].d"},
      {"item name as number", [](const tb::Json& j, std::string* e) { return ItemConfig::Instance().Do(j, e); },
       {{"I", {{{"a", 1}}}}}, "I[0].a"},
      {"skin header as text", [](const tb::Json& j, std::string* e) { return SkinConfig::Instance().Do(j, e); },
       {{"R", {{{"h", "role"}}}}}, "R[0].h"},
      {"loot item as real", [](const tb::Json& j, std::string* e) { return CollectConfig::Instance().Do(j, e); },
       {{"G", {{1, 2.5}}}}, "G[0].1"},
      {"error type as bool", [](const tb::Json& j, std::string* e) { return ErrorConfig::Instance().Do(j, e); },
       {{"E", {{{"c", 1}, {"t", true}}}}}, "E[0].t"},
      {"shop money as real", [](const tb::Json& j, std::string* e) { return ShopConfig::Instance().Do(j, e); },
       {{"S", {{{{"c", "x"}, {"a", 1}, {"m", 1.0}}}}}}, "S[0][0].m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(c.load(c.file, &error));
    EXPECT_NE(error.find(c.member), std::string::npos) << error;
  }
}

TEST_F(ConfigTables, LoadingStopsAtTheFailingFileAndLeavesTheLaterTablesUnread) {
  engine::LogCapture log;
  EXPECT_FALSE(ConfigManager::LoadTables(std::string(TB_FIXTURES) + "/config/broken_shop"));
  // The counts show the load order: items and effects come before the shop file and stay loaded,
  // while skins, loot lists and errors come after it and are not reached.
  EXPECT_EQ(ItemConfig::Instance().Count(), 5);
  EXPECT_EQ(EffectConfig::Instance().Count(), 3);
  EXPECT_EQ(ShopConfig::Instance().Count(), 0);
  EXPECT_TRUE(SkinConfig::Instance().GetAll().empty());
  EXPECT_EQ(CollectConfig::Instance().Count1(), 0);
  EXPECT_FALSE(ErrorConfig::Instance().HaveItem(500));
  EXPECT_TRUE(log.Contains("ShopConfig.json"));
  // LoadTables returns just a bool, so the log is where the file and the member at fault can be
  // found.
  EXPECT_TRUE(log.Contains("Colors[0][0].a"));
}

TEST_F(ConfigTables, AMissingOrNonObjectFileStopsLoading) {
  engine::LogCapture log;
  EXPECT_FALSE(ConfigManager::LoadTables(std::string(TB_FIXTURES) + "/config/no_such_folder"));
  EXPECT_EQ(ItemConfig::Instance().Count(), 0);
  EXPECT_EQ(EffectConfig::Instance().Count(), 0);
  EXPECT_TRUE(log.Contains("ItemConfig.json"));
  // Read reports a file whose top level is not an object as a null value, which is what its caller
  // has to test for.
  EXPECT_TRUE(ConfigManager::Read(std::string(TB_FIXTURES) + "/config/not_an_object.json").is_null());
}

}  // namespace
