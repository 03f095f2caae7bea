// The in-match ranking list on its real screen template, on the virtual clock.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/ConfigManager.h"
#include "engine/Animator.h"
#include "engine/Registry.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "engine/UI.h"
#include "match/Logic.h"
#include "support/EngineTest.h"
#include "support/GameReset.h"
#include "ui/RankingList.h"

using namespace engine;

namespace {

// Counts how often the leader's effect was (re)started.
class FirstEffectProbe : public Component {
 public:
  int starts = 0;
  // Runs when the effect object turns active, so a redraw that leaves it active adds nothing to
  // the count.
  void OnEnable() override { ++starts; }
};

}  // namespace

TB_REGISTER_COMPONENT(FirstEffectProbe)

namespace {

// Puts a fresh ranking screen in front of each test. The player table, gold target and seats are
// static and outlive the screen and the world, so they are cleared on the way in or out; a
// leftover player would shift the places in the next test.
class RankingTest : public tbtest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    tbtest::ResetConfigTables();
    ASSERT_TRUE(ConfigManager::LoadTables(world->options().streamingAssetsPath));
    RankingList::ClearAllPlayer();
    SetTarget(100);
    const Template* t = Resources::LoadTemplate("DynamicLoad/UI_2.0/RankingList");
    ASSERT_NE(t, nullptr);
    screen = Instantiate(*t);
    ASSERT_NE(screen, nullptr);
    rl = screen->GetComponent<RankingList>();
    ASSERT_NE(rl, nullptr);
    // Tests index slots 0 to 5 directly, so a template with another slot count has to stop here.
    ASSERT_EQ(rl->_headL.size(), 6u);
    // Instance is expected straight after Instantiate, with no frame run yet.
    ASSERT_EQ(RankingList::Instance(), rl);
  }
  void TearDown() override {
    RankingList::ClearAllPlayer();
    Logic::_condition = 0;
    Logic::_posDic.clear();
    tbtest::ResetConfigTables();
    EngineTest::TearDown();
  }

  /// Players "A", "B", ... with cat skins 101, 102, ...
  void AddPlayers(int n) {
    // For i = 2 this adds uid "C" with skin 103 and name "P2". Players start with no gold.
    for (int i = 0; i < n; ++i)
      RankingList::AddPlayer(std::string(1, static_cast<char>('A' + i)), 0, 101 + i, "P" + std::to_string(i));
  }
  // Entries are kept in display order, so element k is the player drawn in slot k.
  static std::vector<std::string> Order() {
    std::vector<std::string> out;
    for (auto& e : RankingList::Entries()) out.push_back(e.uid);
    return out;
  }
  // A slot is a place on the screen, not a player: after a sort the same slot shows somebody else.
  // The helpers below reach some parts by child index, so reordering the children in the template
  // breaks them.
  Transform* Slot(int k) const { return rl->_headL[k].get(); }
  Image* HeadImage(int k) const { return Slot(k)->GetChild(0)->gameObject()->GetComponent<Image>(); }
  GameObject* First() const { return Slot(0)->GetChild(1)->gameObject(); }
  GameObject* Ghost(int k) const { return Slot(k)->Find("ghost")->gameObject(); }
  std::string GoldText(int k) const { return Slot(k)->Find("Num")->GetChild(1)->gameObject()->GetComponent<Text>()->text; }
  // "Num" carries the slider; its first child's first child is the fill, which holds both the bar
  // image and the warning animator. The gold text is under the second child.
  Transform* Fill(int k) const { return Slot(k)->Find("Num")->GetChild(0)->GetChild(0); }
  Animator* Warning(int k) const { return Fill(k)->gameObject()->GetComponent<Animator>(); }
  Slider* Bar(int k) const { return Slot(k)->Find("Num")->gameObject()->GetComponent<Slider>(); }

  /// The match's gold target and seats live on the match controller, where the room's start
  /// push puts them.
  static void SetTarget(int gold) { Logic::_condition = gold; }
  static void SetSeats(const std::map<std::string, int>& seats) {
    for (auto& [uid, seat] : seats) Logic::AddPos(uid, seat);
  }
  GameObject* screen = nullptr;
  RankingList* rl = nullptr;
};

}  // namespace

// Runs each list of operations on A, B and C, all starting at 0, then compares the order, the
// counts and what the slots show.
TEST_F(RankingTest, SortsByGoldAndEqualGoldKeepsTheEarlierPlace) {
  // For Add, gold is a change that may be negative; for Total it is the new count. Del and Join
  // ignore it.
  struct Op {
    enum Kind { Add, Total, Del, Join } kind;
    std::string uid;
    int gold = 0;
  };
  struct Case {
    const char* name;
    std::vector<Op> ops;
    std::vector<std::string> order;
    std::vector<int> gold;  // in display order
  };
  // In the first case B's 5 puts B on top and C's 3 gives B, C, A. A then also reaches 5, passes C
  // and stops below B, which already stood higher. In the second, 4 - 10 is held at 0, so A ties
  // with B at 0 and stays above it.
  const std::vector<Case> cases = {
      {"tie goes to the player who was placed higher",
       {{Op::Add, "B", 5}, {Op::Add, "C", 3}, {Op::Add, "A", 5}},
       {"B", "A", "C"},
       {5, 5, 3}},
      {"loss clamps at zero",
       {{Op::Add, "A", 4}, {Op::Add, "A", -10}, {Op::Add, "C", 1}},
       {"C", "A", "B"},
       {1, 0, 0}},
      {"server total replaces the count",
       {{Op::Add, "A", 9}, {Op::Total, "C", 12}, {Op::Total, "A", 2}},
       {"C", "A", "B"},
       {12, 2, 0}},
      {"a removed player leaves the order closed up",
       {{Op::Add, "C", 7}, {Op::Del, "A"}, {Op::Add, "B", 7}},
       {"C", "B"},
       {7, 7}},
      {"a player joining late ranks by its fresh place among equal gold",
       {{Op::Add, "A", 3}, {Op::Join, "D"}, {Op::Add, "B", 0}},
       {"A", "D", "B", "C"},
       {3, 0, 0, 0}},
      {"a late leader overtakes everybody",
       {{Op::Add, "A", 1}, {Op::Add, "B", 2}, {Op::Add, "C", 30}},
       {"C", "B", "A"},
       {30, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one screen, so the static table is emptied to keep players and gold of the
    // last case out of this one.
    RankingList::ClearAllPlayer();
    AddPlayers(3);
    for (const Op& op : c.ops) {
      if (op.kind == Op::Add) rl->SetPlayerInfo(op.uid, op.gold);
      else if (op.kind == Op::Total) rl->SetPlayerInfoTotal(op.uid, op.gold);
      else if (op.kind == Op::Join) RankingList::AddPlayer(op.uid, 0, 104, "late");
      else rl->DelPlayer(op.uid);
    }
    EXPECT_EQ(Order(), c.order);
    std::vector<int> gold;
    for (size_t k = 0; k < c.order.size(); ++k) {
      // The uid lookup, the stored lastIndex and the text in slot k must agree on the same place;
      // a sort that updated just one of them would show here.
      EXPECT_EQ(RankingList::GetPersonIndex(c.order[k]), static_cast<int>(k));
      EXPECT_EQ(RankingList::GetHeadInfo(c.order[k]).lastIndex, static_cast<int>(k));
      EXPECT_EQ(GoldText(static_cast<int>(k)), std::to_string(RankingList::GetHeadInfo(c.order[k]).gold));
      gold.push_back(RankingList::GetHeadInfo(c.order[k]).gold);
    }
    EXPECT_EQ(gold, c.gold);
  }
}

TEST_F(RankingTest, GoldForAnUnknownPlayerIsLoggedAndChangesNothing) {
  AddPlayers(2);
  rl->SetPlayerInfo("B", 3);
  // Capture begins after B's valid change, so the two counted lines belong to "Z" and the empty
  // uid.
  LogCapture log;
  rl->SetPlayerInfo("Z", 50);
  rl->SetPlayerInfo("", 50);
  EXPECT_TRUE(log.Contains("uid:Z"));
  EXPECT_EQ(log.Count("uid:"), 2);
  EXPECT_EQ(Order(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(RankingList::GetHeadInfo("B").gold, 3);
  // An unknown uid gives the number of entries, here 2, which is one past the last valid index.
  // Callers must compare it with the size before indexing.
  EXPECT_EQ(RankingList::GetPersonIndex("Z"), 2);
  // An unknown uid yields a blank entry, so an empty uid field is the sign of a miss.
  EXPECT_EQ(RankingList::GetHeadInfo("Z").uid, "");
}

TEST_F(RankingTest, AddingAgainReplacesTheEntryAndTheSkinGivesTheHead) {
  AddPlayers(2);
  rl->SetPlayerInfo("A", 8);
  // The uid is the key: the second add throws away the 8 gold and keeps the table at two entries.
  RankingList::AddPlayer("A", 0, 103, "Again");
  auto a = RankingList::GetHeadInfo("A");
  EXPECT_EQ(a.gold, 0);
  EXPECT_EQ(a.name, "Again");
  EXPECT_EQ(a.headName, "Head_2.0/head_cat_03");
  EXPECT_EQ(RankingList::Entries().size(), 2u);
  // Redraws so that slot 0 shows the new skin. The entry's headName has no "DynamicLoad/" prefix,
  // whereas the image's sprite name does.
  rl->UpdateUI(0);
  EXPECT_EQ(HeadImage(0)->spriteName, "DynamicLoad/Head_2.0/head_cat_03");
  EXPECT_NE(HeadImage(0)->sprite(), nullptr);
}

TEST_F(RankingTest, InitRecordsEachSlotImageAndTheMatchStartsInSeatOrder) {
  AddPlayers(4);
  // Seats differ from the joining order on purpose, so the two orders cannot be confused in the
  // checks.
  SetSeats({{"A", 0}, {"B", 2}, {"C", 1}, {"D", 5}});
  rl->Init();
  EXPECT_TRUE(rl->_headList.empty());
  EXPECT_TRUE(rl->_headUidIndex.empty());
  EXPECT_EQ(rl->_lastUID, "A");
  // Each player keeps the slot image of the first drawing, made in joining order.
  for (int k = 0; k < 4; ++k) {
    // This is the Image on the slot object itself, not the head picture in its first child that
    // HeadImage returns.
    std::string uid(1, static_cast<char>('A' + k));
    EXPECT_EQ(RankingList::GetHeadInfo(uid).headImage.get(), Slot(k)->gameObject()->GetComponent<Image>()) << uid;
  }
  // With all gold equal, the higher seat comes first: D 5, B 2, C 1, A 0.
  rl->UpdateUI(1);  // the match start, all gold 0
  EXPECT_EQ(Order(), (std::vector<std::string>{"D", "B", "C", "A"}));
}

TEST_F(RankingTest, OnlySlotsWithAPlayerAreShownAfterEveryDrawing) {
  AddPlayers(4);
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    // Each step ends with four players, so slots 0 to 3 are on and 4 and 5 are off. In the last
    // step E makes five and removing B brings it back to four.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(Slot(k)->gameObject()->activeSelf(), k < 4) << k;
  };
  rl->UpdateUI(0);
  check("plain");
  rl->SetPlayerInfo("C", 4);
  check("gold");
  rl->SetGhost("A");
  check("ghost");
  RankingList::AddPlayer("E", 0, 101, "late");
  rl->DelPlayer("B");
  check("one left, one came");
}

TEST_F(RankingTest, TheGhostIsMarkedAndGreyedAndNeverGetsTheLeaderEffect) {
  AddPlayers(3);
  rl->SetPlayerInfo("B", 9);
  ASSERT_TRUE(First()->activeSelf());
  // B leads with 9 and stays in slot 0, so the effect goes off because of the ghost role and not
  // because of a change of place.
  rl->SetGhost("B");
  EXPECT_FALSE(First()->activeSelf());
  EXPECT_TRUE(Ghost(0)->activeSelf());
  EXPECT_TRUE(Ghost(0)->GetComponent<Animator>()->enabled());
  EXPECT_EQ(HeadImage(0)->color, (Color{0.2f, 0.2f, 0.2f, 1}));
  for (int k = 1; k < 3; ++k) {
    EXPECT_FALSE(Ghost(k)->activeSelf());
    EXPECT_EQ(HeadImage(k)->color, Color::white());
  }
  // The ghost role passes on: the old ghost's mark goes, its head turns white again.
  rl->SetGhost("C");
  // Looked up instead of assumed, since A and C are level at 0 and their order is not the point
  // here.
  int c = RankingList::GetPersonIndex("C");
  EXPECT_FALSE(Ghost(0)->activeSelf());
  EXPECT_FALSE(Ghost(0)->GetComponent<Animator>()->enabled());
  EXPECT_EQ(HeadImage(0)->color, Color::white());
  EXPECT_TRUE(Ghost(c)->activeSelf());
  EXPECT_TRUE(Ghost(c)->GetComponent<Animator>()->enabled());
  // B is an ordinary leader again, so the effect returns without any change of gold.
  EXPECT_TRUE(First()->activeSelf());
}

TEST_F(RankingTest, TheLeaderEffectRestartsOnlyWhenTheLeaderChanges) {
  AddPlayers(3);
  auto* probe = First()->AddComponent<FirstEffectProbe>();
  // All players have 0, so slot 0 is occupied but nobody counts as leader. The first start must
  // come from A's 2 gold.
  rl->UpdateUI(1);
  EXPECT_FALSE(First()->activeSelf()) << "nobody has gold yet";
  rl->SetPlayerInfo("A", 2);
  EXPECT_EQ(probe->starts, 1);
  EXPECT_EQ(rl->_lastUID, "A");
  rl->SetPlayerInfo("B", 5);
  EXPECT_EQ(probe->starts, 2);
  EXPECT_EQ(rl->_lastUID, "B");
  // B goes from 5 to 6 and C to 1, which redraws the list twice under the same leader. The count
  // must stay at 2, or the effect would flicker on each gold change.
  rl->SetPlayerInfo("B", 1);
  rl->SetPlayerInfo("C", 1);
  EXPECT_EQ(probe->starts, 2);
  EXPECT_TRUE(First()->activeSelf());
  EXPECT_EQ(rl->_lastUID, "B");
}

TEST_F(RankingTest, WarningPlaysAboveEightyPercentOfTheTarget) {
  struct Case {
    int target, gold;
    bool warn;
  };
  // The limit is strict: 81 of 100 warns, 80 of 100 does not, and 9 of 10 is 90 percent and warns.
  // A target of 0 gives no warning even with 50 gold.
  for (const Case& c : {Case{100, 81, true}, Case{100, 80, false}, Case{10, 9, true}, Case{0, 50, false}}) {
    SCOPED_TRACE(testing::Message() << c.gold << " of " << c.target);
    RankingList::ClearAllPlayer();
    AddPlayers(2);
    SetTarget(c.target);
    rl->SetPlayerInfoTotal("A", c.gold);
    EXPECT_EQ(Warning(0)->enabled(), c.warn);
    // B has 0 gold in slot 1, so the warning must belong to the slot of the player near the
    // target.
    EXPECT_FALSE(Warning(1)->enabled());
  }
}

TEST_F(RankingTest, BarsFollowTheGoldOnEveryFourthFrame) {
  AddPlayers(2);
  SetTarget(40);
  // 10 of 40 gives a bar of 0.25. The order changes at once, but the bars wait for the fourth
  // frame.
  rl->SetPlayerInfo("B", 10);
  for (int frame = 1; frame <= 3; ++frame) {
    world->Frame();
    EXPECT_FLOAT_EQ(Bar(0)->value, 0) << frame;
  }
  world->Frame();
  EXPECT_FLOAT_EQ(Bar(0)->value, 0.25f);
  EXPECT_FLOAT_EQ(Fill(0)->gameObject()->GetComponent<Image>()->fillAmount, 0.25f);
  EXPECT_FLOAT_EQ(Bar(1)->value, 0);
  // A's 30 of 40 takes slot 0 and moves B to slot 1. Frames 5 to 7 still show the old 0.25 in slot
  // 0; frame 8 sets 0.75 and 0.25.
  rl->SetPlayerInfo("A", 30);
  world->RunFrames(3);
  EXPECT_FLOAT_EQ(Bar(0)->value, 0.25f) << "still B's bar until the next refresh";
  world->Frame();
  EXPECT_FLOAT_EQ(Bar(0)->value, 0.75f);
  EXPECT_FLOAT_EQ(Bar(1)->value, 0.25f);
}

TEST_F(RankingTest, DestroyingTheScreenEmptiesTheTable) {
  AddPlayers(3);
  Destroy(screen);
  // Destruction is checked after a frame has run. The table is static, so it empties only because
  // the screen clears it as it goes.
  world->Frame();
  EXPECT_EQ(RankingList::Instance(), nullptr);
  EXPECT_TRUE(RankingList::Entries().empty());
}
