// The gold and box roads, thrown coins, bomb salvos, the rebound turn and item objects whose
// names do not hold a registered uuid.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "arena/GroundManager.h"
#include "config/CollectConfig.h"
#include "engine/Physics.h"
#include "engine/Renderer.h"
#include "items/BoxTouch.h"
#include "items/ReboundPerson.h"
#include "items/StopPerson.h"
#include "items_fixture.h"
#include "match/BomScript.h"
#include "session/Records.h"

namespace {

using namespace itemstest;

// Puts coins, boxes, bombs, a shield and item objects into a freshly built scene, moves characters
// or lets objects fly for a counted number of frames, and checks what became of them. A test calls
// Build before it touches a manager, because Build replaces the world and with it the managers and
// characters. At 50 frames per second a frame is one physics step of 0.02 s, so speeds and times
// turn into frame counts. Relayed records collect in `sent`, which Build does not empty, so a test
// clears it where a new count must start.
class ItemRoadsTest : public ItemScene {
 protected:
  /// Records relayed under `uid` that start with `prefix`.
  int Sent(const std::string& uid, const std::string& prefix) const {
    int n = 0;
    // With a start position of 0, rfind can match only at the front, so this is a prefix test; the
    // true or false result adds 1 or 0.
    for (auto& [u, info] : sent) n += u == uid && info.rfind(prefix, 0) == 0;
    return n;
  }
  // Reads the colour from a throwaway copy of the template, so the expected value follows the
  // template data. A missing template answers black.
  static Color CoinColour(const std::string& path) {
    const Template* t = Resources::LoadTemplate(path);
    GameObject* go = t ? Instantiate(*t) : nullptr;
    Color c = go ? go->GetComponent<MeshRenderer>()->color : Color::black();
    if (go) Destroy(go);
    return c;
  }
  // Captures log text for the whole test and is not cleared between rounds, so an expected message
  // should hold something that is unique to its round.
  LogCapture log;
};

TEST_F(ItemRoadsTest, CoinsTakeTheirKindFromTheValueAndTheirKeyFromTheWholeParts) {
  Scene s = Build(kUser, "", {9, 0, 9});
  struct Row {
    Vector3 pos;
    int value;
    const char* kind;
    int key;
  };
  // The key is the whole part of x times 10000 plus the whole part of z, both cut towards zero:
  // (-0.5, 7.9) gives 0 + 7 = 7, where rounding down would give -9993. The values sit on both
  // sides of the limits: 10 is still copper, 11 and 20 are silver, 21 is gold.
  for (const Row& r : std::vector<Row>{{{-0.5f, 0, 7.9f}, 10, "copper", 7},
                                       {{3.0f, 0, -2.5f}, 11, "silver", 10000 * 3 - 2},
                                       {{12.7f, 0, 3.2f}, 20, "silver", 3 + 10000 * 12},
                                       {{1, 0, 1}, 21, "gold", 10001},
                                       {{-4, 0, 4}, 5, "copper", 4 - 40000}}) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(ToolManager::GoldKey(r.pos), r.key);
    ASSERT_EQ(s.tm->SetLogicGold(r.pos, r.value, "-1"), r.key);
    std::vector<GameObject*> coins = s.tm->GetGold(r.key);
    ASSERT_EQ(coins.size(), 1u);
    EXPECT_EQ(coins[0]->name, std::to_string(r.value) + "|" + std::to_string(r.key));
    Vector3 at = coins[0]->transform()->position();
    // The coin keeps its exact place; only the key drops the fractions.
    EXPECT_EQ(at.x, r.pos.x);
    EXPECT_EQ(at.y, 0);
    EXPECT_EQ(at.z, r.pos.z);
    Color c = coins[0]->GetComponent<MeshRenderer>()->color;
    Color want = CoinColour(std::string("DynamicLoad/Item_2.0/Gold_") + r.kind);
    EXPECT_TRUE(c.r == want.r && c.g == want.g && c.b == want.b) << r.kind;
    // The answer is the number of coins removed, so a second call on the same key finds none.
    EXPECT_EQ(s.tm->RemoveGold(r.key), 1);
    EXPECT_EQ(s.tm->RemoveGold(r.key), 0);
  }
}

TEST_F(ItemRoadsTest, AThrownCoinArcsOntoItsTargetAndCanBeTakenHalfASecondAfterLanding) {
  Scene s = Build(kUser, kOther, {0, 0, 0});
  // A uid as last argument makes that character the thrower; the other tests pass "-1" to lay a
  // coin down without a flight.
  s.tm->SetLogicGold({3, 0, 4}, ToolManager::COPPERNUM, kOther);
  GameObject* coin = s.tm->GetGold(ToolManager::GoldKey({3, 0, 4})).at(0);
  auto* box = coin->GetComponent<BoxCollider>();
  EXPECT_FALSE(box->enabled());
  world->RunFrames(1);
  Vector3 p = coin->transform()->position();
  EXPECT_NEAR(p.y, 2, 1e-5) << "two units above the thrower on the first step";
  // With the first step this makes 30 steps, 0.6 s of flight, after which the coin is over its
  // target.
  world->RunFrames(29);
  p = coin->transform()->position();
  EXPECT_NEAR(p.x, 3, 1e-5);
  EXPECT_NEAR(p.z, 4, 1e-5);
  EXPECT_NEAR(p.y, 0.2025f, 1e-5) << "the arc term of the 30th step";
  EXPECT_FALSE(box->enabled());
  // Half a second is 25 steps, so the collider is due at step 55: it is still off at step 54 and
  // on at step 56.
  world->RunFrames(24);
  EXPECT_FALSE(box->enabled());
  world->RunFrames(2);
  EXPECT_TRUE(box->enabled());

  s.tm->SetLogicGold({1, 0, 1}, ToolManager::GOLDNUM, "nobody");
  EXPECT_EQ(s.tm->GetGold(10001).size(), 1u) << "a thrower that is not in the room leaves the coin out of sight";
}

TEST_F(ItemRoadsTest, OnlyCharactersThisClientDrivesTakeAHeapAndEachCoinIsCountedAndRelayedOnce) {
  Scene s = Build(kUser, "", {-6, 0, 0});
  const Vector3 at{4, 0, 4};
  const int key = ToolManager::GoldKey(at);
  // Two coins at one place share the key 40004 and form one heap, which is taken coin by coin: two
  // records of 20 and 40 gold in the ranking.
  s.tm->SetLogicGold(at, ToolManager::SILVERNUM, "-1");
  s.tm->SetLogicGold(at, ToolManager::SILVERNUM, "-1");
  world->RunFrames(1);

  s.other->transform()->SetPosition(at);  // another player's character: its own client decides
  world->RunFrames(3);
  EXPECT_EQ(s.tm->GetGold(key).size(), 2u);

  s.user->transform()->SetPosition(at);
  world->RunFrames(3);
  EXPECT_TRUE(s.tm->GetGold(key).empty());
  EXPECT_EQ(Sent(kUser, "e|" + std::to_string(key) + "|1|" + kUser + "|20|"), 2);
  EXPECT_EQ(RankingList::GetHeadInfo(kUser).gold, 40);
  // The total over all uids shows that the other character's visit relayed nothing and that no
  // coin was reported twice.
  EXPECT_EQ(sent.size(), 2u);
  sent.clear();

  // A robot this client drives takes a heap too; its ranking gold comes with the server's push,
  // as every character's but the local player's does.
  s.room->_aiManager.push_back(kOther);
  // Build was given no robot, so this character got the PERSON layer. Turning it into a robot
  // takes both the entry in the room's list and the AI layer.
  s.other->gameObject()->layer = LayerMask::NameToLayer("AI");
  s.tm->SetLogicGold({6, 0, 6}, ToolManager::COPPERNUM, "-1");
  world->RunFrames(1);
  s.other->transform()->SetPosition({6, 0, 6});
  world->RunFrames(3);
  EXPECT_TRUE(s.tm->GetGold(ToolManager::GoldKey({6, 0, 6})).empty());
  EXPECT_EQ(Sent(kOther, "e|60006|1|v1|10|"), 1);
  EXPECT_EQ(RankingList::GetHeadInfo(kOther).gold, 0);

  // A ghost in a ghost room takes nothing.
  s.tm->SetLogicGold({-3, 0, -3}, ToolManager::GOLDNUM, "-1");
  world->RunFrames(1);
  s.user->_isGhost = true;
  s.user->transform()->SetPosition({-3, 0, -3});
  world->RunFrames(3);
  EXPECT_EQ(s.tm->GetGold(ToolManager::GoldKey({-3, 0, -3})).size(), 1u);
}

TEST_F(ItemRoadsTest, ABoxGivesItsOpenerAnItemOfItsLootListAndGoesAway) {
  Scene s = Build(kUser, "", {-6, 0, 0});
  auto* gm = GameObject::Create("GroundManager")->AddComponent<GroundManager>();
  gm->InitGround("Map/Map1");
  world->RunFrames(1);
  // The repeated 0 adds nothing: three entries give two boxes, keyed by their position number.
  s.tm->Refresh({0, 1, 0});
  ASSERT_EQ(s.tm->_boxDic.size(), 2u);
  BoxTouch* box = s.tm->_boxDic.at(1).get();
  EXPECT_EQ(box->gameObject()->name, "1");
  Vector3 at = gm->GetItemPos(1);
  EXPECT_EQ(box->transform()->position().x, at.x);
  EXPECT_EQ(box->transform()->position().z, at.z);
  s.tm->Refresh({1});
  EXPECT_EQ(s.tm->_boxDic.at(1).get(), box) << "a position with a box gets no second one";

  s.user->transform()->SetPosition(at);
  world->RunFrames(3);
  EXPECT_EQ(s.tm->_boxDic.count(1), 0u);
  // The loot list is picked by the opener's place in the ranking, with the index raised by one.
  const std::vector<int>& loot = CollectConfig::Instance().GetCollectList1(RankingList::GetPersonIndex(kUser) + 1);
  EXPECT_NE(std::find(loot.begin(), loot.end(), s.user->_itemId1), loot.end()) << s.user->_itemId1;

  // Full hands, or a match that has ended, open nothing.
  s.user->_itemId2 = 1;
  s.user->transform()->SetPosition(gm->GetItemPos(0));
  world->RunFrames(3);
  EXPECT_EQ(s.tm->_boxDic.count(0), 1u);
  // Frees the second slot again, so that only the ended match can keep the box shut in the next
  // check.
  s.user->_itemId2 = -1;
  s.logic->_gameEnd = true;
  // The user still stands on the box. Walking off and back makes a new touch, without which the
  // last check would prove nothing about the ended match.
  s.user->transform()->SetPosition({0, 0, 0});
  world->RunFrames(2);
  s.user->transform()->SetPosition(gm->GetItemPos(0));
  world->RunFrames(3);
  EXPECT_EQ(s.tm->_boxDic.count(0), 1u);
}

TEST_F(ItemRoadsTest, SalvosNameTheirBombsOnAcrossTheMatchAndGoWholeWhenOneEnds) {
  Build(kUser, "", {-6, 0, -6});
  auto* gm = GameObject::Create("GroundManager")->AddComponent<GroundManager>();
  // Only the ground's name is set here; it becomes part of the path of the bomb templates, as the
  // message for the missing one below shows.
  gm->_groundName = "Map/Map2";
  auto* bm = BomManager::Instance();
  // The third argument is the range: 1 unit for this salvo, 100 for the next, so only this one
  // ends during the test.
  bm->CreateBom(0, 5, 1, "Bom3");
  bm->CreateBom(0, 5, 100, "Bom1");
  std::vector<std::string> names;
  for (auto& [name, bomb] : bm->_bomDic) names.push_back(name);
  // The second part of a name counts on from 1 to 6 over both salvos instead of starting again,
  // which keeps the names apart as keys of one dictionary. The map sorts them as text.
  EXPECT_EQ(names, (std::vector<std::string>{"1_2", "1_3", "1_4", "1_5", "1_6", "4_1"}));
  // A Ref turns false once its object is destroyed, so it can still be asked after the salvo has
  // gone; a raw pointer could not.
  Ref<GameObject> first = bm->_bomDic.at("1_2")->transform()->parent()->gameObject();
  EXPECT_EQ(first->name, "Bom3_0");
  world->RunFrames(15);  // 1.5 units at 5 per second: the first salvo has flown out
  EXPECT_FALSE(first);
  EXPECT_EQ(bm->_bomDic.size(), 3u);

  // A style without a template is logged and adds no bomb, and removing an unknown name changes
  // nothing, so the second salvo's three bombs remain.
  bm->CreateBom(0, 5, 1, "Nope");
  EXPECT_TRUE(log.Contains("res Scene_Object/Map/Map2_Nope is null"));
  bm->Remove("no such bomb");
  EXPECT_EQ(bm->_bomDic.size(), 3u);
}

TEST_F(ItemRoadsTest, EachBombFliesItsPatternFromItsFirstSteps) {
  struct Case {
    const char* style;
    float speed;
    int steps;
    float x, z;  // how far it has come after those steps (it starts facing +z, away from everybody)
    bool shown;
  };
  const float s1 = std::sin(0.1f), c1 = std::cos(0.1f);
  // Distance is speed times steps / 50: 5 * 20 / 50 = 2 units. The swaying styles are checked
  // after a single step, where the sum is one sine or cosine term. Style 4 covers 2 * 2 / 50 =
  // 0.08 units a step, so it is still hidden after one step, short of 0.1, and visible after two
  // at 0.16.
  const std::vector<Case> cases = {
      {"1", 5, 20, 0, 2, true},                       // straight on at its speed
      {"9", 5, 20, 0, 2, true},                       // no pattern of its own
      {"2", 5, 1, s1 * 0.1f, 0.1f, true},             // and a sway to its right
      {"3", 5, 1, s1 * 0.2f, 0.1f + c1 * 0.3f, true},  // a wider sway and a surge
      {"4", 2, 1, 0, 0.08f, false},                    // twice as fast, and out of sight at once
      {"4", 2, 2, 0, 0.16f, true},                     // back after 0.1 units of flight
      {"4", 2, 6, 0, 0.48f, false},                    // gone again once 0.16 units are up
  };
  Build(kUser, "", {9, 0, 9});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("style ") + c.style + ", " + std::to_string(c.steps) + " steps");
    GameObject* bomb = GameObject::Create(c.style);
    // Far from both characters, so that no hit can end the flight before it is measured.
    const Vector3 start{-20, 0, -20};
    bomb->transform()->SetPosition(start);
    bomb->AddComponent<MeshRenderer>();
    bomb->AddComponent<BoxCollider>();
    bomb->AddComponent<BomScript>()->Fly(c.speed, 100, c.style, nullptr);
    world->RunFrames(c.steps);
    EXPECT_NEAR(bomb->transform()->position().x - start.x, c.x, 1e-4f);
    EXPECT_NEAR(bomb->transform()->position().z - start.z, c.z, 1e-4f);
    EXPECT_EQ(bomb->GetComponent<MeshRenderer>()->enabled(), c.shown);
    // The collider follows the renderer: a bomb that is out of sight cannot be touched either.
    EXPECT_EQ(bomb->GetComponent<BoxCollider>()->enabled(), c.shown);
    Destroy(bomb);
    world->RunFrames(1);
  }
}

TEST_F(ItemRoadsTest, ABombTakesOutTheFirstCharacterThisClientDrivesAndEndsItsSalvo) {
  Scene s = Build(kUser, kOther, {50, 0, 50});
  auto* gm = GameObject::Create("GroundManager")->AddComponent<GroundManager>();
  gm->_groundName = "Map/Map2";
  auto* bm = BomManager::Instance();
  bm->CreateBom(0, 2, 100, "Bom1");
  ASSERT_EQ(bm->_bomDic.size(), 3u);
  GameObject* bomb = bm->_bomDic.begin()->second.get();
  // The name is copied because the bomb is destroyed during the frames below, after which the raw
  // pointer must not be read.
  const std::string bomb_name = bomb->name;
  Ref<GameObject> salvo = bomb->transform()->parent()->gameObject();
  s.user->transform()->SetPosition(bomb->transform()->position() - Vector3{0, 0.5f, 0});
  world->RunFrames(3);
  EXPECT_TRUE(s.user->_dead);
  EXPECT_FALSE(salvo) << "the salvo goes with the bomb that hit";
  EXPECT_EQ(bm->_bomDic.count(bomb_name), 0u);
  // Only the bomb that hit must have lost its entry. The others of its salvo may still be listed,
  // but their references must be empty.
  for (auto& [name, b] : bm->_bomDic) EXPECT_FALSE(b) << name << " counts as absent";
}

TEST_F(ItemRoadsTest, AShieldTurnsAProjectileByItsAngleOfArrival) {
  struct Row {
    float v;
    float turn;
  };
  // Angles near zero, up to at least 9.9 either way, turn straight back. Wider ones turn less the
  // further they are off, and against their own sign: 15 gives -120, -15 gives 120.
  for (const Row& r : std::vector<Row>{{0, 180}, {9.9f, 180}, {-9.9f, 180}, {15, -120}, {-15, 120}, {30, -90},
                                       {-30, 90}, {40, -45}, {-75, 45}})
    EXPECT_EQ(ReboundPerson::TurnFor(r.v), r.turn) << r.v;

  Scene s = Build(kUser, "", {9, 0, 9});
  auto* shield = s.user->gameObject()->AddComponent<ReboundPerson>();
  shield->Init(5, nullptr);
  GameObject* head = GameObject::Create("head-on");
  head->transform()->SetPosition({0, 0, -2});  // flying +z straight at the bearer
  // Rebound is called directly and no frame runs, so the new direction and place come from this
  // call alone. The distance of 2 grows by half of itself, from z = -2 to z = -3.
  shield->Rebound(head);
  EXPECT_NEAR(head->transform()->forward().z, -1, 1e-5) << "straight back";
  EXPECT_NEAR(head->transform()->position().z, -3, 1e-5) << "half the distance further away";

  GameObject* slant = GameObject::Create("slant");
  slant->transform()->SetPosition({0, 0, -2});
  slant->transform()->SetRotation(Quaternion::Euler(0, 30, 0));  // arrives 30 degrees off
  Vector3 before = slant->transform()->forward();
  shield->Rebound(slant);
  Vector3 after = slant->transform()->forward();
  // A dot product of 0 accepts a quarter turn to either side; the table above settles the sign.
  EXPECT_NEAR(Vector3::Dot(before, after), 0, 1e-4) << "turned by 90 degrees";
}

TEST_F(ItemRoadsTest, AnItemObjectWithoutARegisteredUuidIsIgnored) {
  Scene s = Build(kUser, kOther, {0, 0, 1});
  const Template* poop = Resources::LoadTemplate("DynamicLoad/Item_2.0/Bianbian");
  ASSERT_NE(poop, nullptr);
  // The first name has no separator at all, the second has the right form but a uuid that was not
  // registered.
  for (const char* name : {"nobar", "u1|u199"}) {
    SCOPED_TRACE(name);
    world->BeginBuild();
    GameObject* go = Instantiate(*poop);
    // The name is given before EndBuild, so it is in place when the build of the object is closed.
    go->name = name;
    world->EndBuild(go);
    // Halfway between the user at z = 0 and the other character at z = 1, where a working item
    // would have somebody to hit.
    go->transform()->SetPosition({0, 0, 0.5f});
    world->RunFrames(10);
    EXPECT_TRUE(log.Contains(std::string("item object ") + name + " ignored"));
    EXPECT_NEAR(go->transform()->position().z, 0.5f, 1e-5) << "it does not fly";
    EXPECT_EQ(s.other->_lifeNum, 10) << "it hits nobody";
  }
  EXPECT_TRUE(sent.empty());
}

}  // namespace

namespace {

using namespace itemstest;

// Needs only the scene, without the record count and log capture of the class above.
class ItemCanTest : public ItemScene {};

TEST_F(ItemRoadsTest, ATrapOrACoinWithoutARegisteredUuidStillActsAndOnlyLeavesOutItsItemRecord) {
  struct Case {
    const char* path;
    // The item is passed as a Ref because the coin case succeeds by the item being destroyed.
    std::function<bool(Scene&, const Ref<GameObject>&)> acted;
  };
  const std::vector<Case> cases = {
      {"DynamicLoad/Item_2.0/BuShouJia",
       [](Scene& s, const Ref<GameObject>&) { return s.user->GetComponent<StopPerson>() && s.user->BECATCH() == 1; }},
      {"DynamicLoad/Item_2.0/JinBi", [](Scene&, const Ref<GameObject>& item) { return !item; }},  // taken
  };
  for (const Case& c : cases)
    for (const char* name : {"nobar", "u1|u199"}) {
      SCOPED_TRACE(std::string(c.path) + " named " + name);
      // A new scene for each name keeps a hold from the last round from passing for a new one.
      Scene s = Build(kUser, kOther, {5, 0, 5});
      sent.clear();
      const Template* t = Resources::LoadTemplate(c.path);
      ASSERT_NE(t, nullptr);
      world->BeginBuild();
      GameObject* go = Instantiate(*t);
      go->name = name;
      go->transform()->SetPosition({0, 0, 1.2f});  // its trigger lies 1.2 behind it: on the user
      world->EndBuild(go);
      Ref<GameObject> item(go);
      world->RunFrames(5);
      EXPECT_TRUE(c.acted(s, item)) << "the user stepped in";
      // Records of other kinds are allowed; only those starting with "e|" would report an item.
      for (auto& [uid, info] : sent) EXPECT_NE(info.rfind("e|", 0), 0u) << "no item record: " << info;
    }
}

TEST_F(ItemCanTest, TheCanLandsInFrontOfItsUserAndRollsOnceItsAnimationStartsIt) {
  Scene s = Build(kUser, "", {9, 0, 9});
  s.ss->UseSkill(s.user, 4, "u11");
  // 0.5 s is 25 steps; one more lets the can appear.
  world->RunFrames(26);  // its lead time, 0.5 s
  GameObject* can = s.ss->GetItem("u11");
  ASSERT_NE(can, nullptr);
  EXPECT_NEAR(can->transform()->position().z, 2, 1e-4) << "two units in front";
  world->RunFrames(10);
  EXPECT_NEAR(can->transform()->position().z, 2, 1e-4) << "still while it drops";
  // The can rests for the first 10 frames after the check above and must have moved more than 0.2
  // units by the end of these.
  world->RunFrames(10);
  EXPECT_GT(can->transform()->position().z, 2.2f) << "rolling";
}

}  // namespace
