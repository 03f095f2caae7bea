// The fight HUD on its real canvas template, against the room's timer service, on the virtual
// clock: the countdown and clock, the item slots, the end screen, the markers and time rounds.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "character/Person.h"
#include "config/ConfigManager.h"
#include "engine/Animator.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "engine/UI.h"
#include "match/Logic.h"
#include "match/hud/ComparerPlayerInfo.h"
#include "match/hud/FightUI.h"
#include "room/Room.h"
#include "session/UserInfo.h"
#include "support/EngineTest.h"
#include "support/GameReset.h"
#include "support/Sounds.h"
#include "ui/RankingList.h"

using namespace engine;

namespace {

constexpr int kW = 2730, kH = 1536;

// Sets up a world around the HUD: config tables, a room, a main camera and the real canvas. Tests
// drive it by writing room and character fields and then advancing the virtual clock. Config
// tables, RankingList and UserInfo are static, so they are reset both before and after a test.
class HudTest : public tbtest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    tbtest::ResetConfigTables();
    ASSERT_TRUE(ConfigManager::LoadTables(world->options().streamingAssetsPath));
    RankingList::ClearAllPlayer();
    UserInfo::Instance() = UserInfo{};
    UserInfo::Instance().UID = "me";
    Screen::SetSize(kW, kH);
    GameObject* roomObj = GameObject::Create("Room");
    room = roomObj->AddComponent<Room>();
    camera = GameObject::Create("Main Camera");
    // The tag and the Camera component have to exist before the first frame, because the HUD must
    // have picked up this camera by the end of it, as the assertion below requires. At z = -20 it
    // looks at characters placed around z = 0.
    camera->tag = "MainCamera";
    camera->transform()->SetPosition({0, 0, -20});
    camera->AddComponent<Camera>();
    const Template* t = Resources::LoadTemplate("DynamicLoad/UI_2.0/FightUI");
    ASSERT_NE(t, nullptr);
    canvas = Instantiate(*t);
    ASSERT_NE(canvas, nullptr);
    hud = canvas->GetComponent<FightUI>();
    ASSERT_EQ(FightUI::Instance(), hud);
    world->Frame();  // Start
    ASSERT_EQ(hud->CAMERA(), camera->GetComponent<Camera>());
  }
  void TearDown() override {
    RankingList::ClearAllPlayer();
    UserInfo::Instance() = UserInfo{};
    tbtest::ResetConfigTables();
    EngineTest::TearDown();
  }

  // Returns null for a path that does not exist, and Active turns that into false.
  // EXPECT_FALSE(Active(path)) therefore also holds for a missing object.
  GameObject* Child(const std::string& path) const {
    Transform* t = canvas->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  bool Active(const std::string& path) const {
    GameObject* go = Child(path);
    return go && go->activeSelf();
  }
  std::string Sprite(const std::string& path) const { return Child(path)->GetComponent<Image>()->spriteName; }
  /// The clock as "color:digits" (leading, minutes, tens, seconds), e.g. "g:0205".
  std::string Clock() const {
    std::string out, colour;
    for (const char* part : {"Time/Lead", "Time/Minutes", "Time/Tens", "Time/Seconds"}) {
      std::string s = Sprite(part);  // DynamicLoad/Number_2.0/time_g_5
      // The name ends in colour letter, underscore and digit, so the colour sits three characters
      // from the end: "time_g_5" gives g, and back() gives 5. The colour reported is that of the
      // last part read, the seconds.
      colour = s.substr(s.size() - 3, 1);
      out += s.back();
    }
    return colour + ":" + out;
  }
  /// Names of the countdown numbers on screen.
  std::vector<std::string> Countdown() const {
    std::vector<std::string> out;
    for (int i = 0; i < canvas->transform()->childCount(); ++i) {
      GameObject* go = canvas->transform()->GetChild(i)->gameObject();
      // Numbers being destroyed are skipped, because during the change from one to the next the
      // old one may still be a child of the canvas.
      if (go->name.rfind("Count", 0) == 0 && !go->isDestroying()) out.push_back(go->name);
    }
    return out;
  }
  /// A character of the room at `pos`, driven by nobody (its fields are set by the test).
  Person* AddCharacter(const std::string& uid, Vector3 pos, bool self = false, int role = 0, int skin = 101) {
    GameObject* go = GameObject::Create(uid);
    go->transform()->SetPosition(pos);
    Person* p = go->AddComponent<Person>();
    p->_uid = uid;
    p->_isSelf = self;
    p->_skin = SkinConfig::Instance().GetSkin(role, skin);
    // The HUD finds characters through this dictionary, keyed by uid. The entry refers to the
    // object and its Person, so a test that destroys a character has to erase its entry too.
    room->_personDic[uid] = Room::STUUIPERSONINFO(go, role, skin, true, uid, 0, p);
    if (self) room->Self(p);
    return p;
  }

  Room* room = nullptr;
  GameObject* camera = nullptr;
  GameObject* canvas = nullptr;
  FightUI* hud = nullptr;
};

// ------------------------------------------------------------------ countdown and clock

TEST_F(HudTest, TheStartSignalCountsDownThreeToZeroAndTheClockStartsAtTheServersLength) {
  room->_gameTime = 125;
  const double start = Time::time();
  room->GameStart();
  struct Step {
    double at;  // seconds after the start signal
    std::vector<std::string> countdown;
    std::string clock;
    bool panels;
  };
  // The clock runs from the start signal, underneath the countdown: 0.5 s in it shows the full 125
  // s as 02:05, and at 4.5 s, when the panels are visible, it is already at 121 s. 35.5 s leaves
  // 90 s (yellow), 95.5 s leaves 30 s (red). The last two rows show it staying at zero.
  const std::vector<Step> steps = {
      {0.5, {"Count3"}, "g:0205", false}, {1.5, {"Count2"}, "g:0204", false}, {2.5, {"Count1"}, "g:0203", false},
      {3.5, {"Count0"}, "g:0202", false}, {4.5, {}, "g:0201", true},          {35.5, {}, "y:0130", true},
      {95.5, {}, "r:0030", true},        {124.5, {}, "r:0001", true},          {125.5, {}, "r:0000", true},
      {130, {}, "r:0000", true},
  };
  for (const Step& s : steps) {
    // Steps must be in rising order, since the clock only moves forward. Sampling mostly at half
    // seconds keeps clear of the moment a number changes.
    world->RunUntil([&] { return Time::time() - start >= s.at; }, 200);
    SCOPED_TRACE(s.at);
    EXPECT_EQ(Countdown(), s.countdown);
    EXPECT_EQ(Clock(), s.clock);
    EXPECT_EQ(Active("Time/Seconds"), s.panels);
    EXPECT_EQ(Active("Ranking List"), s.panels);
    EXPECT_EQ(Active("War_ItemBtn1"), s.panels);
  }
  EXPECT_EQ(hud->TIMEUSED(), 125);
}

TEST_F(HudTest, TheCountdownSoundsOnceFromItsFirstNumberToTheGo) {
  room->_gameTime = 30;
  const double start = Time::time();
  room->GameStart();
  // The clip holds the three ticks and the go; it starts with "3" and is not started again.
  for (double at : {0.2, 1.5, 2.5, 3.5}) {
    world->RunUntil([&] { return Time::time() - start >= at; }, 200);
    SCOPED_TRACE(at);
    EXPECT_EQ(tbtest::PlayingClips(), std::vector<std::string>{"countdown"});
    EXPECT_EQ(GameObject::Find("Countdown") ? 1 : 0, 1);
  }
  world->RunUntil([&] { return Time::time() - start >= 4.5; }, 200);
  EXPECT_EQ(tbtest::Playing("countdown"), 0);
}

TEST_F(HudTest, ClockColoursAndSeparators) {
  struct Case {
    int second;
    std::string clock;
    std::string separator;  // "" = unchanged
  };
  // Both sides of each threshold: 91 is green and 90 yellow, 31 yellow and 30 red. 599 is 9
  // minutes 59 and still fits the digits after the leading zero.
  const std::vector<Case> cases = {{125, "g:0205", ""}, {91, "g:0131", ""}, {90, "y:0130", "y"}, {31, "y:0031", ""},
                                   {30, "r:0030", "r"}, {1, "r:0001", ""},   {599, "g:0959", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    // The placeholder name tells an untouched separator from one that was set again. ShowTime
    // writes it at 90 and 30, where the colour changes, and leaves it alone at the other times
    // listed.
    Child("Time/Sep")->GetComponent<Image>()->SetSpriteName("before");
    hud->ShowTime(c.second);
    EXPECT_EQ(Clock(), c.clock);
    EXPECT_EQ(Sprite("Time/Sep"), c.separator.empty() ? "before" : "DynamicLoad/Number_2.0/time_" + c.separator + "_sep");
  }
}

// ------------------------------------------------------------------ item slots

TEST_F(HudTest, ItemSlotsShowTheirUsesAndEmptyThemselvesOnTheLastUse) {
  // These counts have a group of their own in the slot, named after the number of uses, with pips
  // numbered from 0. The pips are checked from two uses up, hence the tests for uses >= 2.
  for (int uses : {1, 3, 5, 10}) {
    for (int index : {1, 2}) {
      SCOPED_TRACE(std::to_string(uses) + " uses in slot " + std::to_string(index));
      const std::string slot = "War_ItemBtn" + std::to_string(index);
      hud->InitSkillBtn(index, "Icon_2.0/icon_xueqiu", uses);
      EXPECT_TRUE(Active(slot + "/Icon"));
      EXPECT_EQ(Sprite(slot + "/Icon"), "DynamicLoad/Icon_2.0/icon_xueqiu");
      EXPECT_TRUE(Child(slot)->GetComponent<Button>()->enabled());
      EXPECT_TRUE(Active(slot + "/" + std::to_string(uses)));
      for (int pip = 0; uses >= 2 && pip < uses; ++pip) EXPECT_TRUE(Active(slot + "/" + std::to_string(uses) + "/" + std::to_string(pip)));
      for (int left = uses - 1; left >= 0; --left) {
        // UseSkill reports whether uses remain, so the last one returns false. With 3 uses, the
        // first call leaves 2 and hides pip 2 while pip 1 still shows.
        EXPECT_EQ(hud->UseSkill(index), left > 0);
        if (uses >= 2) {
          // The pip of the use just spent is hidden, the lower ones still show.
          EXPECT_FALSE(Active(slot + "/" + std::to_string(uses) + "/" + std::to_string(left)));
          if (left > 0) {
            EXPECT_TRUE(Active(slot + "/" + std::to_string(uses) + "/" + std::to_string(left - 1)));
          }
        }
      }
      // The last use clears the icon, the groups and the button by itself, which also leaves the
      // slot ready for the next count in the outer loop.
      EXPECT_FALSE(Active(slot + "/Icon"));
      for (const char* group : {"1", "3", "5", "10"}) EXPECT_FALSE(Active(slot + "/" + group));
      EXPECT_FALSE(Child(slot)->GetComponent<Button>()->enabled());
      EXPECT_FALSE(hud->UseSkill(index)) << "an empty slot has nothing to use";
    }
  }
}

TEST_F(HudTest, ClearingTheItemsHidesBothSlots) {
  hud->InitSkillBtn(1, "Icon_2.0/icon_xueqiu", 3);
  hud->InitSkillBtn(2, "Icon_2.0/icon_xueqiu", 5);
  hud->ActiveSkillBtn(false);
  for (const char* slot : {"War_ItemBtn1", "War_ItemBtn2"}) {
    EXPECT_FALSE(Active(std::string(slot) + "/Icon"));
    EXPECT_FALSE(Active(std::string(slot) + "/3"));
    EXPECT_FALSE(Active(std::string(slot) + "/5"));
  }
}

// ------------------------------------------------------------------ overlays and shake

TEST_F(HudTest, BlindnessOverlayOpensAndItsClosingAnimationHidesIt) {
  hud->ShowBlind(true);
  EXPECT_TRUE(Active("Blind"));
  world->RunFor(1);
  hud->ShowBlind(false);
  EXPECT_TRUE(Active("Blind"));
  world->RunFor(1);
  EXPECT_FALSE(Active("Blind"));
}

TEST_F(HudTest, ShakeLastsTwelveFramesAndReturnsTheCamera) {
  const Vector3 home = camera->transform()->position();
  hud->Jump();
  world->RunFrames(12);
  EXPECT_FALSE(hud->_jump);
  EXPECT_NEAR(Vector3::Distance(camera->transform()->position(), home), 0, 1e-4f);
  hud->Jump();
  world->RunFrames(5);
  EXPECT_NE(camera->transform()->position(), home);
  hud->Jump();  // restarts the count, from where the camera started
  // The second Jump came after five frames; had the count gone on, the shake would end after seven
  // more. Still shaking after eleven and done after twelve shows that it began again. The return
  // to home shows that the shaken position was not taken as the new start.
  world->RunFrames(11);
  EXPECT_TRUE(hud->_jump);
  world->RunFrames(1);
  EXPECT_FALSE(hud->_jump);
  EXPECT_NEAR(Vector3::Distance(camera->transform()->position(), home), 0, 1e-4f);
}

TEST_F(HudTest, ReversedControlsPanelFadesItsFrameInAndOut) {
  hud->ShowMoveBack(true);
  EXPECT_TRUE(Active("MoveBack"));
  world->RunFor(1.6);
  for (int i = 1; i <= 6; ++i) EXPECT_TRUE(Active("MoveBack/" + std::to_string(i))) << i;
  EXPECT_FLOAT_EQ(Child("MoveBack/Frame")->GetComponent<Image>()->color.a, 1);
  hud->ShowMoveBack(false);
  world->RunFor(1.6);
  EXPECT_FALSE(Active("MoveBack"));
  EXPECT_FALSE(hud->_showRebound);
}

TEST_F(HudTest, TheReversedControlsPanelStaysWhileControlsStayReversed) {
  struct Case {
    const char* name;
    double hiddenFor;  // seconds between the hide and the show again
  };
  // -1 means that no hide is sent at all; 0.5 asks for the panel again in the middle of its
  // fade-out.
  for (const Case& c : std::vector<Case>{{"refreshed while shown", -1}, {"shown again while fading out", 0.5}}) {
    SCOPED_TRACE(c.name);
    hud->ShowMoveBack(true);
    world->RunFor(1.6);
    if (c.hiddenFor >= 0) {
      hud->ShowMoveBack(false);
      world->RunFor(c.hiddenFor);
    }
    hud->ShowMoveBack(true);
    // Nothing blanks: every pair stays on screen at once, and the earlier close timer passes.
    for (double t : {0.0, 2.0}) {
      // The first pass checks without advancing time, the second 2 s later, past the moment the
      // earlier hide would have removed the panel.
      world->RunFor(t);
      EXPECT_TRUE(Active("MoveBack"));
      for (int i = 1; i <= 6; ++i) EXPECT_TRUE(Active("MoveBack/" + std::to_string(i))) << i << " after " << t;
    }
    hud->ShowMoveBack(false);
    world->RunFor(1.6);
    EXPECT_FALSE(Active("MoveBack"));
  }
}

// ------------------------------------------------------------------ end screen

TEST_F(HudTest, RankingSortsMostGoldFirst) {
  std::vector<Logic::STUPlayerInfo> list = {{"a", 0, "", 3}, {"b", 0, "", 9}, {"c", 0, "", 0}, {"d", 0, "", 5}};
  // The comparer serves std::sort as a functor and also offers a three-way Compare, negative when
  // the first player has more gold. Both must order the same way.
  std::sort(list.begin(), list.end(), ComparerPlayerInfo{});
  std::vector<std::string> order;
  for (auto& r : list) order.push_back(r.uid);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "d", "a", "c"}));
  ComparerPlayerInfo cmp;
  EXPECT_LT(cmp.Compare({"x", 0, "", 5}, {"y", 0, "", 1}), 0);
  EXPECT_EQ(cmp.Compare({"x", 0, "", 5}, {"y", 0, "", 5}), 0);
  EXPECT_GT(cmp.Compare({"x", 0, "", 1}, {"y", 0, "", 5}), 0);
}

namespace {

/// The character an end card shows: placed right after the card's "Model" stand-in, so that the
/// card's texts are drawn over it.
GameObject* ShownModel(Transform& slot) {
  // Valid just for a card that has a model: without one, the next sibling is an ordinary part of
  // the card.
  return slot.GetChild(slot.Find("Model")->GetSiblingIndex() + 1)->gameObject();
}

}  // namespace

TEST_F(HudTest, EndScreenShowsUpToSixPlayersWithTheirOffsetsAndCreditsTheLocalGoldOnce) {
  struct Case {
    int records;
    int selfAt;  // -1: the local player is not among the records
    int rank;    // podium place shown, 0 for none
  };
  const std::vector<Case> cases = {{1, 0, 1}, {2, 1, 2}, {3, 2, 3}, {4, 3, 0}, {5, 4, 0},
                                   {6, 5, 0}, {7, 6, 0}, {3, -1, 0}, {6, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " records, local at " + std::to_string(c.selfAt));
    // A fresh canvas per case: the end screen is shown once per match.
    Destroy(canvas);
    // Destroy takes effect with the frame, so the old canvas is gone before its successor is
    // created. The second frame runs the new HUD's start.
    world->Frame();
    canvas = Instantiate(*Resources::LoadTemplate("DynamicLoad/UI_2.0/FightUI"));
    hud = canvas->GetComponent<FightUI>();
    world->Frame();
    room->_personDic.clear();
    std::vector<Logic::STUPlayerInfo> list;
    for (int i = 0; i < c.records; ++i) {
      std::string uid = i == c.selfAt ? "me" : "p" + std::to_string(i);
      // Gold falls by 10 per place, so the list is already ranked and index i is worth 100 - 10 *
      // i. The room entries hold no object or Person, so the cards have to get their models from
      // role and skin.
      list.push_back({uid, 0, "", 100 - i * 10});
      room->_personDic[uid] = Room::STUUIPERSONINFO(nullptr, 0, 101 + i % 5, true, uid, i, nullptr);
    }
    std::vector<float> modelX, imageX;
    for (int i = 0; i < 6; ++i) {
      modelX.push_back(Child("End/People/" + std::to_string(i) + "/Model")->GetComponent<RectTransform>()->anchoredPosition.x);
      imageX.push_back(Child("End/People/" + std::to_string(i) + "/Image (1)")->GetComponent<RectTransform>()->anchoredPosition.x);
    }
    UserInfo::Instance().GOLD = 1000;
    int ended = 0;
    hud->ShowEnd(list, [&] { ++ended; });
    // The second call pins what repeats and what does not: the gold is credited once, while both
    // callbacks run and the card offsets add up.
    hud->ShowEnd(list, [&] { ++ended; });
    const int shown = std::min(c.records, 6);
    // A seventh player is not shown and gets no credit: with 7 records and the local player at
    // index 6, GOLD stays 1000. At index 5 it becomes 1050.
    const int selfGold = c.selfAt >= 0 && c.selfAt < 6 ? 100 - c.selfAt * 10 : 0;
    EXPECT_EQ(UserInfo::Instance().GOLD, 1000 + selfGold);
    EXPECT_TRUE(Active("End"));
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE("slot " + std::to_string(i));
      const std::string slot = "End/People/" + std::to_string(i);
      ASSERT_EQ(Active(slot), i < shown);
      if (i >= shown) continue;
      EXPECT_EQ(Child(slot + "/Name/Text")->GetComponent<Text>()->text, list[i].uid);
      EXPECT_EQ(Child(slot + "/Money/Text")->GetComponent<Text>()->text, std::to_string(list[i].gold));
      EXPECT_EQ(Active(slot + "/Me"), i == c.selfAt);
      EXPECT_EQ(Active(slot + "/Bnt_Add"), i != c.selfAt);
      // Shown twice, so each offset applied twice.
      const float dx = 2.0f * FightUI::_fixPos[shown - 1][i];
      EXPECT_FLOAT_EQ(Child(slot + "/Model")->GetComponent<RectTransform>()->anchoredPosition.x, modelX[i] + dx);
      // The row of _fixPos is picked by the number of cards shown and the column by the slot. The
      // model moves by that offset in each shown slot, this image just in slots 0 to 2.
      EXPECT_FLOAT_EQ(Child(slot + "/Image (1)")->GetComponent<RectTransform>()->anchoredPosition.x, imageX[i] + (i <= 2 ? dx : 0));
      GameObject* model = ShownModel(*Child(slot)->transform());
      EXPECT_FLOAT_EQ(model->transform()->localScale().x, 230);
    }
    // Not among the shown records: rank 0, which gets the blurred overlay without a place.
    const bool podium = c.rank > 0 || c.selfAt < 0 || c.selfAt >= 6;
    EXPECT_EQ(Active("Win"), podium);
    EXPECT_EQ(hud->CAMERA()->blur, podium);
    // Places 4 to 6 get no overlay. A local player who is not among the shown cards does, with
    // none of the three place pictures active.
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(Active("Win/Canvas/win-" + std::to_string(r)), r == c.rank) << r;
    world->RunFor(3.1);
    // The winner's model cheers, the others stand.
    for (int i = 0; i < shown; ++i) {
      Transform* slot = Child("End/People/" + std::to_string(i))->transform();
      auto* animator = ShownModel(*slot)->GetComponentInChildren<Animator>(true);
      ASSERT_NE(animator, nullptr) << "slot " << i;
      EXPECT_EQ(animator->currentClip(), i == 0 ? "Win" : "Idle") << "slot " << i;
    }
    EXPECT_EQ(ended, 2);
    EXPECT_FALSE(Active("Win"));
    EXPECT_FALSE(hud->CAMERA()->blur);
    EXPECT_EQ(Child("End")->GetComponent<Animator>()->GetInteger("state"), 1);
  }
}

TEST_F(HudTest, TheEndSoundsAWinForAPodiumPlaceAndALossOtherwise) {
  struct Case {
    int selfAt;  // -1: not among the records
    const char* heard;
  };
  // Index 2 is third place, the last one that wins; index 3 is the first that loses. A local
  // player outside the records hears the loss, even though the end screen opens the overlay for
  // them.
  for (const Case& c : std::vector<Case>{{0, "end_win"}, {2, "end_win"}, {3, "end_lose"}, {5, "end_lose"}, {-1, "end_lose"}}) {
    SCOPED_TRACE(c.selfAt);
    Destroy(canvas);
    world->Frame();
    canvas = Instantiate(*Resources::LoadTemplate("DynamicLoad/UI_2.0/FightUI"));
    hud = canvas->GetComponent<FightUI>();
    world->Frame();
    std::vector<Logic::STUPlayerInfo> list;
    for (int i = 0; i < 6; ++i) list.push_back({i == c.selfAt ? "me" : "p" + std::to_string(i), 0, "", 60 - i});
    hud->ShowEnd(list, {});
    world->Frame();
    EXPECT_EQ(tbtest::PlayingClips(), std::vector<std::string>{c.heard});
    world->RunFor(2.5);
    EXPECT_EQ(tbtest::PlayingClips(), std::vector<std::string>{});
  }
}

TEST_F(HudTest, EndCardsShowTheRoomsNamesAndEveryPlace) {
  room->_personDic["r7"] = Room::STUUIPERSONINFO(nullptr, 0, 101, true, "Robot7", 1, nullptr);
  room->_personDic["me"] = Room::STUUIPERSONINFO(nullptr, 0, 101, true, "Player9", 0, nullptr);
  // "gone" has no entry in the room, so its card falls back to the uid, while the others show the
  // name stored there.
  hud->ShowEnd({{"r7", 0, "", 9}, {"me", 0, "", 5}, {"gone", 0, "", 1}}, {});
  const std::vector<std::string> names = {"Robot7", "Player9", "gone"}, places = {"1st", "2nd", "3rd"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string slot = "End/People/" + std::to_string(i);
    EXPECT_EQ(Child(slot + "/Name/Text")->GetComponent<Text>()->text, names[i]);
    EXPECT_TRUE(Active(slot + "/Place"));
    EXPECT_EQ(Child(slot + "/Place/Text")->GetComponent<Text>()->text, places[i]);
    // The name's rectangle ends before the add-friend button starts.
    const Rect name = Child(slot + "/Name")->GetComponent<RectTransform>()->GetScreenRect();
    const Rect add = Child(slot + "/Bnt_Add")->GetComponent<RectTransform>()->GetScreenRect();
    EXPECT_LE(name.x + name.width, add.x);
  }
}

TEST_F(HudTest, EndScreenWithoutAModelStillShowsNameAndGold) {
  room->_personDic["p1"] = Room::STUUIPERSONINFO(nullptr, 0, 999, true, "p1", 0, nullptr);  // no such skin
  // Counted before ShowEnd. A model would be inserted as an additional child, so an unchanged
  // count means that none was added. Skin 999 does not exist and "stranger" is not in the room:
  // two ways to end up without a model.
  const int parts = Child("End/People/0")->transform()->childCount();
  hud->ShowEnd({{"p1", 0, "", 7}, {"stranger", 0, "", 3}}, {});
  for (int i : {0, 1}) {
    const std::string slot = "End/People/" + std::to_string(i);
    EXPECT_TRUE(Active(slot));
    EXPECT_EQ(Child(slot)->transform()->childCount(), parts) << "no model under slot " << i;
  }
  EXPECT_EQ(Child("End/People/1/Money/Text")->GetComponent<Text>()->text, "3");
}

// ------------------------------------------------------------------ markers

TEST_F(HudTest, SegmentsCrossOnlyWhenTheyReallyCross) {
  struct Case {
    Vector3 p1, p2, q1, q2;
    bool cross;
  };
  // Crossing takes more than overlapping boxes: in the last row the boxes share x from 0 to 1 and
  // y from 1 to 10, yet the second segment runs above the first along its whole length.
  const std::vector<Case> cases = {
      {{0, 0, 0}, {10, 10, 0}, {0, 10, 0}, {10, 0, 0}, true},
      {{0, 0, 0}, {10, 0, 0}, {5, -5, 0}, {5, 5, 0}, true},
      {{0, 0, 0}, {4, 0, 0}, {5, -5, 0}, {5, 5, 0}, false},   // short of the other segment
      {{0, 0, 0}, {5, 0, 0}, {5, -5, 0}, {5, 5, 0}, false},   // boxes only touch
      {{0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}, false},  // parallel
      {{0, 0, 0}, {10, 10, 0}, {0, 1, 0}, {1, 20, 0}, false}, // boxes overlap, lines miss
  };
  for (const Case& c : cases) EXPECT_EQ(FightUI::LineCrossXY(c.p1, c.p2, c.q1, c.q2), c.cross);
  // The first segment lies on y = x and the second on y = 4, so they meet at (4, 4).
  Vector3 x = FightUI::Intersection({0, 0, 0}, {10, 10, 0}, {0, 4, 0}, {10, 4, 0});
  EXPECT_NEAR(x.x, 4, 1e-4f);
  EXPECT_NEAR(x.y, 4, 1e-4f);
  EXPECT_EQ(x.z, 0);
}

TEST_F(HudTest, OffScreenCharactersGetMarkersOnTheInnerBorderTowardsThem) {
  Person* self = AddCharacter("me", {0, 0, 0}, true);
  hud->InitShow();
  const float hw = kW / 2, hh = kH / 2;
  // Both margins come to 150 pixels: 0.054945055 * 2730 and 0.09765625 * 1536. The inner border
  // thus lies 1215 to either side of the centre and 618 above and below it.
  const float a = 0.054945055f * kW, b = 0.09765625f * kH;
  Camera* cam = camera->GetComponent<Camera>();
  struct Case {
    const char* name;
    Vector3 at;
    char border;  // 'l', 't', 'r', 'b'
  };
  const std::vector<Case> cases = {{"left", {-60, 3, 0}, 'l'}, {"right", {60, -4, 0}, 'r'},
                                   {"above", {5, 40, 0}, 't'}, {"below", {-3, -40, 0}, 'b'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Person* other = AddCharacter(c.name, c.at);
    world->RunFor(1.2);
    ASSERT_EQ(hud->_sighDic.size(), 1u);
    Transform* mark = hud->_sighDic[0].mark->transform();
    EXPECT_EQ(mark->gameObject()->name, "MarkerHead");
    EXPECT_EQ(mark->GetChild(0)->gameObject()->GetComponent<Image>()->spriteName, "DynamicLoad/" + other->SKIN().head2);
    // Where the line from the local character towards the other meets the inner border.
    Vector3 s = cam->WorldToScreenPoint(self->transform()->position()) - Vector3{hw, hh, 0};
    Vector3 t = cam->WorldToScreenPoint(other->transform()->position()) - Vector3{hw, hh, 0};
    Vector3 got = mark->localPosition();
    // Points on the line through both characters, in coordinates from the canvas centre. For the
    // left case, from (0, 0) towards (-60, 3), x = -1215 gives y = 60.75, well inside the 618
    // limit, so the side border is met before the top one.
    auto yAtX = [&](float x) { return s.y + (t.y - s.y) * (x - s.x) / (t.x - s.x); };
    auto xAtY = [&](float y) { return s.x + (t.x - s.x) * (y - s.y) / (t.y - s.y); };
    switch (c.border) {
      case 'l': EXPECT_NEAR(got.x, a - hw, 0.5f); EXPECT_NEAR(got.y, yAtX(a - hw), 0.5f); break;
      case 'r': EXPECT_NEAR(got.x, hw - a, 0.5f); EXPECT_NEAR(got.y, yAtX(hw - a), 0.5f); break;
      case 't': EXPECT_NEAR(got.y, hh - b, 0.5f); EXPECT_NEAR(got.x, xAtY(hh - b), 0.5f); break;
      case 'b': EXPECT_NEAR(got.y, b - hh, 0.5f); EXPECT_NEAR(got.x, xAtY(b - hh), 0.5f); break;
    }
    // Back on screen: the marker goes with the next check.
    other->transform()->SetPosition({1, 0, 0});
    world->RunFor(0.6);
    EXPECT_TRUE(hud->_sighDic.empty());
    // Taken out of the room together with the object, so that no later marker check meets an entry
    // whose character is gone, and the next case starts with its own character as the one to mark.
    room->_personDic.erase(c.name);
    Destroy(other->gameObject());
  }
}

TEST_F(HudTest, AMarkerParkedOffTheCanvasIsHiddenUntilItIsPlacedAgain) {
  AddCharacter("me", {0, 0, 0}, true);
  hud->InitShow();
  Person* other = AddCharacter("far", {-60, 3, 0});
  world->RunFor(1.2);
  ASSERT_EQ(hud->_sighDic.size(), 1u);
  // The same marker object is followed throughout: parking moves and hides it but does not destroy
  // it, and leaving the dead state brings it back.
  GameObject* mark = hud->_sighDic[0].mark->gameObject();
  EXPECT_TRUE(mark->activeSelf());
  EXPECT_LT(std::fabs(mark->transform()->localPosition().x), kW / 2.0f) << "on the border";
  other->_dead = true;  // a character out of play has its marker parked
  world->RunFor(0.2);
  EXPECT_FLOAT_EQ(mark->transform()->localPosition().x, FightUI::kPark);
  EXPECT_FALSE(mark->activeSelf());
  other->_dead = false;
  world->RunFor(0.2);
  EXPECT_TRUE(mark->activeSelf());
  EXPECT_LT(std::fabs(mark->transform()->localPosition().x), kW / 2.0f);
}

TEST_F(HudTest, MarkersFollowGhostsAndSkipCharactersThatCannotBeSeen) {
  AddCharacter("me", {0, 0, 0}, true);
  hud->InitShow();
  Person* ghost = AddCharacter("ghost", {-80, 0, 0});
  ghost->_isGhost = true;
  Person* hidden = AddCharacter("hidden", {80, 0, 0});
  hidden->_isLooked = false;
  Person* dead = AddCharacter("dead", {0, 60, 0});
  dead->_dead = true;
  world->RunFor(1.2);
  std::map<std::string, std::string> marks;
  // Collected by uid, so the order of _sighDic does not matter. The unseen character gets no
  // marker; the dead one has an entry but is parked.
  for (auto& m : hud->_sighDic) marks[m.person->_uid] = m.mark->gameObject()->name;
  EXPECT_EQ(marks, (std::map<std::string, std::string>{{"ghost", "MarkerGhost"}, {"dead", "MarkerHead"}}));
  for (auto& m : hud->_sighDic) {
    if (m.person.get() == dead) {
      EXPECT_EQ(m.mark->transform()->localPosition().x, FightUI::kPark);
    }
  }
  hud->Clear();
  EXPECT_TRUE(hud->_sighDic.empty());
}

// ------------------------------------------------------------------ time rounds

TEST_F(HudTest, TimeRoundsFillRestartPauseAndStop) {
  Person* p = AddCharacter("p", {0, 0, 0});
  std::vector<std::string> full;
  auto onFull = [&](const std::string& uid) { full.push_back(uid); };
  // -1 marks that no round is running, which cannot be confused with an empty one at 0.
  auto fill = [&] { return hud->_sliderList.empty() ? -1.0f : hud->_sliderList[0].slider->value; };

  EXPECT_EQ(hud->ShowTimeRound(p->gameObject(), 1, "p", onFull), 0);
  world->RunFor(0.5);
  EXPECT_NEAR(fill(), 0.5f, 0.03f);
  // Restarted with a longer time: it keeps its fill and goes on slower.
  EXPECT_EQ(hud->ShowTimeRound(p->gameObject(), 2, "p", onFull), 0);
  // From 0.5, another 0.5 s at half the speed adds 0.25 and gives 0.75.
  world->RunFor(0.5);
  EXPECT_NEAR(fill(), 0.75f, 0.03f);
  // Unseen: parked off the canvas, not filling.
  p->_isLooked = false;
  world->RunFor(0.5);
  EXPECT_NEAR(fill(), 0.75f, 0.03f);
  EXPECT_EQ(hud->_sliderList[0].slider->GetComponent<RectTransform>()->anchoredPosition.x, FightUI::kPark);
  p->_isLooked = true;
  // Stopped and restarted within the second: keeps going.
  hud->StopTimeRound(p->gameObject());
  world->RunFor(0.5);
  EXPECT_NEAR(fill(), 0.75f, 0.03f);
  // A quarter is left at 2 s per full round, so it fills after about 0.5 s: not yet at 0.4 s, done
  // at 0.55 s.
  hud->ShowTimeRound(p->gameObject(), 2, "p", onFull);
  world->RunFor(0.4);
  EXPECT_TRUE(full.empty());
  world->RunFor(0.15);
  EXPECT_EQ(full, std::vector<std::string>{"p"});
  EXPECT_TRUE(hud->_sliderList.empty());

  // A stopped round goes a second later without calling back.
  hud->ShowTimeRound(p->gameObject(), 1, "p", onFull);
  hud->StopTimeRound(p->gameObject());
  world->RunFor(0.9);
  // The stopped round stays listed for about a second, which is what allows the restart above.
  // Although its length was also 1 s, it does not fill, and onFull is not called.
  EXPECT_EQ(hud->_sliderList.size(), 1u);
  world->RunFor(0.2);
  EXPECT_TRUE(hud->_sliderList.empty());
  EXPECT_EQ(full.size(), 1u);

  hud->ShowTimeRound(p->gameObject(), 1, "p", onFull);
  // Unlike StopTimeRound, this removes the round at once, without a frame in between.
  hud->RemoveTimeRound(p->gameObject());
  EXPECT_TRUE(hud->_sliderList.empty());
}

TEST_F(HudTest, ARoundCallbackMayStartAnotherRound) {
  Person* a = AddCharacter("a", {0, 0, 0});
  Person* b = AddCharacter("b", {2, 0, 0});
  int calls = 0;
  // The inner ShowTimeRound runs while the HUD is finishing round a, so a round is added in the
  // middle of that work. Each round takes 0.2 s, so 0.6 s covers the two in sequence.
  hud->ShowTimeRound(a->gameObject(), 0.2f, "a", [&](const std::string&) {
    ++calls;
    hud->ShowTimeRound(b->gameObject(), 0.2f, "b", [&](const std::string&) { ++calls; });
  });
  world->RunFor(0.6);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(hud->_sliderList.empty());
}

}  // namespace
