// The status of characters: leaving the arena and revival, explosions, ghosts and their
// touches, fish in whale rooms, item slots, grass and blindness; and the character templates.
#include <gmock/gmock.h>

#include <set>

#include "character/AI.h"
#include "character/DusCom.h"
#include "items/BoxTouch.h"
#include "items/TouchFish.h"
#include "match/ToolManager.h"
#include "ui/RankingList.h"
#include "character/MaskPerson.h"
#include "config/ItemConfig.h"
#include "engine/Renderer.h"
#include "game/character_fixture.h"

namespace chartest {
namespace {

int Layer(const char* name) { return engine::LayerMask::NameToLayer(name); }

TEST_F(CharacterTest, TheLocalPlayerLeavingTheArenaDropsOutAndRevivesNearItsLastGroundAfterThreeSeconds) {
  Person* me = Spawn(kSelf, true, 0, 4);
  // One push is enough: the direction stays in force over the following steps until another
  // replaces it.
  me->SetSelfControl(0, 1);
  // 0.1 units per step: past the edge at z 5 after 10 steps, out after more than 0.2 s more.
  Steps(10);
  EXPECT_FALSE(me->_dead);
  // Copied while the character is still in play, because the revival spot is searched around this
  // point and _deadPos may change later.
  Vector3 lastGround = me->_deadPos;
  EXPECT_NEAR(lastGround.z, 5, 0.11);
  // 12 steps are 0.24 s, just over the 0.2 s a character may spend without ground.
  Steps(12);
  ASSERT_TRUE(me->_dead);
  // Read a little after the actual drop, since the steps above run on past it; the 0.05 s allowed
  // below covers the difference.
  double outAt = engine::Time::time();
  EXPECT_EQ(me->DROPNUM(), 1);
  EXPECT_EQ(me->LIFELOSTNUM(), 1);
  EXPECT_EQ(me->gameObject()->layer, Layer("NULL"));
  // 8 is the state of a character that has dropped off the arena, for remote copies as well.
  EXPECT_EQ(me->_sc->GetState(), 8);
  EXPECT_TRUE(me->_lockControl);
  std::vector<std::string> deaths = Relayed(kSelf, 'd', 1);
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(STUDEAD(deaths[0]).state, 0);

  world->RunUntil([&] { return !me->_dead; }, 5);
  EXPECT_NEAR(engine::Time::time() - outAt, 3, 0.05);
  // Asks the arena for one spot on rings of 2 units, so the expectation follows the layout of the
  // floor instead of a fixed coordinate.
  std::vector<Vector3> spots = GroundManager::Instance()->GetRelifeNearPos(lastGround, 1, 2);
  ASSERT_EQ(spots.size(), 1u);
  EXPECT_NEAR(Vector3::Distance(Flat(me), spots[0]), 0, 0.01) << "the first safe spot near the last ground";
  EXPECT_NEAR(me->transform()->position().y, 0, 1e-4);
  // Back in play but not yet free: for one more second the character blinks and stays locked, and
  // only then returns to layer SELF.
  EXPECT_TRUE(me->_shine) << "blinking";
  EXPECT_TRUE(me->_lockControl);
  deaths = Relayed(kSelf, 'd', 2);
  ASSERT_EQ(deaths.size(), 2u);
  STUDEAD back(deaths[1]);
  EXPECT_EQ(back.state, 1);
  EXPECT_NEAR(back.rx, me->transform()->position().x, 0.05);
  EXPECT_NEAR(back.rz, me->transform()->position().z, 0.05);

  world->RunUntil([&] { return !me->_lockControl; }, 2);
  EXPECT_NEAR(engine::Time::time() - outAt, 4, 0.05);
  EXPECT_FALSE(me->_shine);
  EXPECT_EQ(me->gameObject()->layer, Layer("SELF"));
  EXPECT_EQ(me->_lifeNum, 10);
}

TEST_F(CharacterTest, ARemoteCharacterWithoutGroundDoesNotDropByItselfButFollowsItsRecords) {
  Person* other = Spawn("20", false, 0, 30);
  // 30 steps are 0.6 s, three times what would take out a local player without floor under it.
  Steps(30);
  EXPECT_FALSE(other->_dead);
  other->SetDead(0, {});
  EXPECT_TRUE(other->_dead);
  EXPECT_EQ(other->_sc->GetState(), 8);
  EXPECT_TRUE(Relayed("20").empty()) << "a remote copy relays nothing";
  // State 1 is the revival, and the vector is then the place to stand on. With state 2 the same
  // parameter is the direction of the throw.
  other->SetDead(1, {2, 0, -1});
  EXPECT_FALSE(other->_dead);
  EXPECT_EQ(Flat(other), (Vector3{2, 0, -1}));
  EXPECT_TRUE(other->_shine);
  // Covers the second of protection that follows a revival on remote copies too.
  Run(1.05);
  EXPECT_FALSE(other->_shine);
  EXPECT_FALSE(other->_lockControl);
}

TEST_F(CharacterTest, ExplosionAndDropCountersFollowReversedAndBlind) {
  struct Case {
    const char* name;
    int state;
    bool reverse, blind;
    // The two kinds differ when the character is only blind: being blown away counts in blindBoom,
    // but dropping leaves blindDrop at 0. In these cases blindDrop rises only when the character
    // is reversed as well.
    std::vector<int> counts;  // boom, reBoom, blindBoom, drop, reDrop, blindDrop
  };
  for (const Case& c : {Case{"blown while reversed and blind", 2, true, true, {1, 1, 1, 0, 0, 0}},
                        Case{"blown while blind", 2, false, true, {1, 0, 1, 0, 0, 0}},
                        Case{"dropping while only blind", 0, false, true, {0, 0, 0, 1, 0, 0}},
                        Case{"dropping while reversed and blind", 0, true, true, {0, 0, 0, 1, 1, 1}}}) {
    SCOPED_TRACE(c.name);
    Person* me = Spawn(kSelf, true, 0, 4.5f);
    me->REVERSE(c.reverse);
    me->BLIND(c.blind);
    if (c.state == 2) {
      me->SetDead(2, {1, 0, 0});
    } else {
      // Reversed control turns the knob round, so -1 still leads to the edge at z 5. From z 4.5
      // that takes 5 steps, and the remaining 15 exceed the 0.2 s without ground.
      me->SetSelfControl(0, c.reverse ? -1 : 1);
      Steps(20);
    }
    ASSERT_TRUE(me->_dead);
    EXPECT_EQ((std::vector<int>{me->BOOMNUM(), me->REBOOM(), me->BLINDBOOM(), me->DROPNUM(), me->REDROP(), me->BLINDDROP()}),
              c.counts);
    engine::Destroy(me->gameObject());
    Frames();
  }
}

TEST_F(CharacterTest, TheLocalPlayerOutScattersHalfItsGoldInWholeHeaps) {
  GoldScatterScene();
  struct Case {
    int gold, heaps;
  };
  // Halves are rounded down, then cut into heaps of 30: 125 gives 62 and two heaps, 59 gives 29
  // and none, 60 gives 30 and exactly one.
  for (Case c : {Case{125, 2}, Case{59, 0}, Case{60, 1}}) {
    SCOPED_TRACE(c.gold);
    Person* me = Spawn(kSelf, true, 0, 0);
    RankingList::AddPlayer(kSelf, 0, 101, "Me");
    ASSERT_NE(RankingList::Instance(), nullptr);
    RankingList::Instance()->SetPlayerInfo(kSelf, c.gold);
    // All cases use the same uid, so throw records of earlier cases are still in the list and must
    // be subtracted.
    size_t thrown = Relayed(kSelf, 'm').size();
    engine::LogCapture log;
    me->SetDead(0, {});
    // The log shows the half before it is cut into heaps: 62 for 125 gold, though only 60 of it is
    // thrown.
    EXPECT_TRUE(log.Contains("DropGold " + std::to_string(c.gold / 2)));
    std::vector<std::string> records = Relayed(kSelf, 'm', thrown + static_cast<size_t>(c.heaps));
    ASSERT_EQ(records.size() - thrown, static_cast<size_t>(c.heaps));
    for (int i = 0; i < c.heaps; ++i) {
      // One request to the server and one throw record to the other clients belong to each heap.
      sessiontest::Sent down = Expect("room.roomHandler.pickDownGold");
      EXPECT_EQ(down.body["gold"], "30");
      Respond(down, {{"code", 200}});
      STUTHROW heap(records[thrown + static_cast<size_t>(i)]);
      EXPECT_EQ(heap.gold, 30);
      EXPECT_EQ(heap.uid, kSelf);
    }
    Frames();
    // What does not fill a heap stays with the player: from 125 gold two heaps leave 65, not 63.
    EXPECT_EQ(RankingList::GetHeadInfo(kSelf).gold, c.gold - 30 * c.heaps);
    engine::Destroy(me->gameObject());
    Frames();
  }
}

TEST_F(CharacterTest, AnotherClientsBlownCharacterFliesTheArc) {
  Person* other = Spawn("20", false, 0, 0);
  other->SetDead(2, {1, 0, 0});
  ASSERT_NE(other->_dc.get(), nullptr);
  // Near the middle of the 45-frame arc, where the character is high above the ground.
  Frames(20);
  EXPECT_GT(other->transform()->position().y, 1.5f);
  // 50 frames in all, 5 more than the arc takes. At 15 / 45 of a unit per frame the character has
  // come 16.67 units.
  Frames(30);
  EXPECT_EQ(other->transform()->position().y, 0) << "the arc ends on the ground";
  EXPECT_NEAR(other->transform()->position().x, 15.0f / 45 * 50, 0.01f) << "15 units in 45 frames, then sliding on";
}

TEST_F(CharacterTest, ARevivalRightAfterABlowAwayStandsOnItsPointFromTheFrameItComesIn) {
  struct Case {
    const char* name;
    bool robot;  // revived by its own timer on this client, else by the revival record
  };
  for (Case c : {Case{"another client's character", false}, Case{"a robot this client drives", true}}) {
    SCOPED_TRACE(c.name);
    Person* p = Spawn("20", false, 0, 0);
    // With an AI the character belongs to this client, which then revives it by its own timer and
    // sends the record.
    if (c.robot) p->SetAI(p->gameObject()->AddComponent<AI>());
    p->SetDead(2, {1, 0, 0});
    // Only three frames into the 45 of the flight, so for the remote copy the revival arrives
    // while the arc is still running.
    Frames(3);
    Vector3 point{3, 0, 5.2f};
    if (c.robot) {
      ASSERT_TRUE(world->RunUntil([&] { return !p->_dead; }, 4));
      std::vector<std::string> deaths = Relayed("20", 'd', 2);
      ASSERT_EQ(deaths.size(), 2u);
      // A robot picks its own place, so the expected point is read from the record it sent.
      point = {STUDEAD(deaths[1]).rx, 0, STUDEAD(deaths[1]).rz};
    } else {
      p->SetDead(1, point);
      Frames(1);
    }
    EXPECT_NEAR(Vector3::Distance(Flat(p), point), 0, 0.06f) << "the flight moved it no more";
    // A flight still running would carry the character about 1.67 units in these frames, far past
    // the tolerance.
    Frames(5);
    EXPECT_NEAR(Vector3::Distance(Flat(p), point), 0, 0.06f);
    engine::Destroy(p->gameObject());
    Frames();
  }
}

TEST_F(CharacterTest, AHitKnocksBackAndTheTenthPointTakesTheCharacterOut) {
  Person* me = Spawn(kSelf, true, 0, 0);
  // The attacker may be null: the damage and the direction are enough for the knock-back.
  me->BeHite(nullptr, 3, {0, 0, 1});
  Steps(6);
  // Five pushes of 0.1 against the direction, in the character's own axes (it faces -z).
  EXPECT_NEAR(me->transform()->position().z, 0.5f, 1e-4);
  EXPECT_EQ(me->_lifeNum, 7);
  EXPECT_FALSE(me->_dead);
  // Takes the last 7 of 10 points. Reaching exactly 0 puts the character out, and it counts as
  // blown away rather than dropped.
  me->BeHite(nullptr, 7, {0, 0, 1});
  EXPECT_TRUE(me->_dead);
  EXPECT_EQ(me->BOOMNUM(), 1);
}

TEST_F(CharacterTest, ItemSlotsFillInOrderAndTheSecondIsReplacedWhenFull) {
  Person* me = Spawn(kSelf, true, 0, 0);
  EXPECT_EQ(me->HaveTool(), 0);
  // ReceiveItem takes an index counted from 0, while the slots hold ids counted from 1: index 0 is
  // stored as 1 and index 4 as 5. An empty slot holds -1.
  me->ReceiveItem(0);
  EXPECT_EQ(me->_itemId1, 1);
  EXPECT_EQ(me->HaveTool(), 1);
  me->ReceiveItem(2);
  // Both slots are full, so index 4 replaces the 3 that index 2 had left in slot two; the first
  // slot is not touched.
  me->ReceiveItem(4);
  EXPECT_EQ(me->_itemId1, 1);
  EXPECT_EQ(me->_itemId2, 5);
  EXPECT_TRUE(me->HaveToolFull());

  // Lies past the end of the item table whatever its size. Such an item is refused with a warning
  // on screen, and the slots keep what they had.
  int missing = ItemConfig::Instance().Count() + 5;
  me->ReceiveItem(missing);
  EXPECT_EQ(me->_itemId2, 5);
  EXPECT_THAT(TextAt("Warn/Di/Text"), ::testing::HasSubstr("ItemConfig not contain " + std::to_string(missing)));

  // Using slot 1 (no HUD to count shots): the slot empties, the use is relayed.
  me->UseItem(1);
  EXPECT_EQ(me->_itemId1, -1);
  // HaveTool tells which slot is filled: 0 for none, 1 here for the first alone, 2 for the second
  // alone.
  EXPECT_EQ(me->HaveTool(), 2);
  std::vector<std::string> actions = Relayed(kSelf, 'a', 1);
  ASSERT_EQ(actions.size(), 1u);
  STUACTION a(actions[0]);
  EXPECT_EQ(a.uid, kSelf);
  EXPECT_EQ(a.type, 1);
  EXPECT_EQ(a.param1, 1);
  EXPECT_EQ(me->_useSkillIndex, 1);
  EXPECT_EQ(me->_sc->GetState(), 2) << "skill pose while standing";
  Run(0.65);
  EXPECT_EQ(me->_sc->GetState(), 0);

  // The flag is written directly because SetDead would also empty the slots, and then there would
  // be no item left to refuse.
  me->_dead = true;
  me->UseItem(2);
  EXPECT_EQ(me->_itemId2, 5) << "nothing is used while out";
  me->ClearItem();
  EXPECT_EQ(me->HaveTool(), 0);
}

TEST_F(CharacterTest, UsingAnItemTouchesABoxWithinReachOnlyOnceTheHudSaysNoShotsRemain) {
  // The HUD counts the shots of an item. Without it, as in the test before, the first use already
  // empties the slot.
  engine::Instantiate(*engine::Resources::LoadTemplate("DynamicLoad/UI_2.0/FightUI"));
  Person* me = Spawn(kSelf, true, 0, 0);
  // An item box within a unit of the character's reach, out of its own trigger.
  engine::GameObject* box = engine::GameObject::Create("7");
  box->layer = Layer("ITEM");
  // The character's trigger of 0.6 and the box's of 0.3 together span 0.9, less than this distance
  // of 1.1, so the box is not opened by mere contact.
  box->transform()->SetPosition({1.1f, 0, 0});
  auto* sphere = box->AddComponent<engine::SphereCollider>();
  sphere->isTrigger = true;
  sphere->radius = 0.3f;
  box->AddComponent<BoxTouch>()->Init(0, 0, "", 7);
  me->ReceiveItem(0);  // the poop: three shots
  ASSERT_EQ(me->_itemId1, 1);
  Frames();
  for (int shot = 1; shot <= 3; ++shot) {
    SCOPED_TRACE(shot);
    me->UseItem(1);
    Frames();
    const bool last = shot == 3;
    // The first two shots must leave the box alone; the third ends the item, and that use reaches
    // out for the box.
    EXPECT_EQ(Relayed(kSelf, 'i', last ? 1 : 0).size(), last ? 1u : 0u) << "the box is opened after the last shot only";
    if (!last) {
      EXPECT_EQ(me->_itemId1, 1) << "the slot holds its item while shots remain";
    }
  }
  EXPECT_EQ(me->_itemId2, -1);
}

TEST_F(CharacterTest, AnotherPlayersItemUseIsReplayedFromItsActionRecord) {
  Person* other = Spawn("20", false, 0, 0);
  other->DoAction("a|20|1|3|||4.5");
  EXPECT_EQ(other->_useSkillIndex, 1);
  // The third field is the type of the action, here 2, which is not an item use. The record after
  // it breaks off behind that field.
  other->DoAction("a|20|2|3|||4.6");
  other->DoAction("a|20|1");
  EXPECT_EQ(other->_useSkillIndex, 1) << "other types and malformed records do nothing";
}

TEST_F(CharacterTest, BecomingAGhostAndBackSwapsTheBodyAndCountsTheTime) {
  Person* me = Spawn(kSelf, true, 0, 0);
  Person* other = Spawn("20", false, 3, 0);
  // SetGhost on a character changes only that character, so the test names it in the room itself.
  // The room's own SetGhost, used further down, handles the old and the new ghost together.
  room->_ghostId = "20";
  other->SetGhost(true);
  engine::Transform* ghost = other->transform()->Find("ghost");
  ASSERT_NE(ghost, nullptr);
  EXPECT_TRUE(ghost->gameObject()->activeSelf());
  EXPECT_FALSE(other->transform()->Find("body")->gameObject()->activeSelf());
  // _body moves on to the ghost model, so code that works through it acts on the body now visible.
  EXPECT_EQ(other->_body.get(), ghost->gameObject());
  EXPECT_TRUE(other->ISGHOST());
  EXPECT_FALSE(other->_canPickupGold);
  EXPECT_EQ(other->GHOSTNUM(), 1);
  EXPECT_EQ(other->_smr->material, "DynamicLoad/ghost_alpha") << "protected after the change";

  // The room moves the ghost to the local player: the old ghost lives again.
  double start = engine::Time::time();
  Run(2);
  room->SetGhost(kSelf);
  EXPECT_FALSE(other->ISGHOST());
  EXPECT_TRUE(me->ISGHOST());
  // The time as a ghost is added up when the role ends, so it covers the two seconds since the
  // change.
  EXPECT_NEAR(other->GHOSTTime(), engine::Time::time() - start, 0.05);
  EXPECT_TRUE(other->transform()->Find("body")->gameObject()->activeSelf());
  EXPECT_FALSE(ghost->gameObject()->activeSelf());
  EXPECT_TRUE(other->_canPickupGold);
  // Two changes, into the ghost and back, have each cost a life.
  EXPECT_EQ(other->LIFELOSTNUM(), 2);
  EXPECT_EQ(other->_smr->material, "DynamicLoad/" + other->SKIN().mat);
  // The new ghost is out and back where it stands 3 s later, free 4 s later.
  EXPECT_TRUE(me->_dead);
  // 3 s out and 1 s of protection, with a small margin.
  Run(4.1);
  EXPECT_FALSE(me->_dead);
  EXPECT_FALSE(me->_lockControl);
  // The ghost's touch sits on a child of the ghost model with a layer of its own, not on the
  // character's root object.
  EXPECT_EQ(me->transform()->Find("ghost/Touch")->gameObject()->layer, Layer("GHOST"));
}

TEST_F(CharacterTest, AGhostTouchingALivingPlayerBrieflySendsStartAndStopAndNoExchange) {
  Person* me = Spawn(kSelf, true, 0, 0);
  Person* other = Spawn("20", false, 4, 0);
  room->_ghostId = kSelf;
  me->SetGhost(true);
  Run(4.1);  // out and protected first
  ASSERT_FALSE(me->_lockControl);

  // Moves the living player into the ghost's reach; the steps after it let the physics report the
  // contact.
  other->transform()->SetPosition({0.3f, 0, 0});
  Steps(2);
  std::vector<std::string> rounds = Relayed(kSelf, 't', 1);
  ASSERT_EQ(rounds.size(), 1u);
  STUTIME start(rounds[0]);
  // The ghost sends the record, but the uid inside is that of the player it touches. Event 2
  // starts a round and event 3, below, breaks it off.
  EXPECT_EQ(start.uid, "20");
  EXPECT_EQ(start.eventId, 2);
  ASSERT_EQ(me->_touchOtherList.size(), 1u);

  other->transform()->SetPosition({4, 0, 0});
  Steps(2);
  rounds = Relayed(kSelf, 't', 2);
  ASSERT_EQ(rounds.size(), 2u);
  EXPECT_EQ(STUTIME(rounds[1]).eventId, 3);
  EXPECT_TRUE(me->_touchOtherList.empty());
  // The current list empties with the contact, while this one keeps those touched before.
  EXPECT_EQ(me->_touchOtherALLList.size(), 1u);
  EXPECT_TRUE(NoRequest("room.roomHandler.exchangeGhost"));
}

TEST_F(CharacterTest, AGhostHoldingALivingPlayerForItsRoundExchangesThroughTheServer) {
  engine::Instantiate(*engine::Resources::LoadTemplate("DynamicLoad/UI_2.0/FightUI"));
  Person* me = Spawn(kSelf, true, 0, 0);
  Person* other = Spawn("20", false, 4, 0);
  room->_ghostId = kSelf;
  me->SetGhost(true);
  Run(4.1);

  other->transform()->SetPosition({0.3f, 0, 0});
  // The round fills somewhere between 0.3 s and 0.55 s of contact; the two runs check both sides
  // of that moment.
  Run(0.3);
  EXPECT_TRUE(other->_canPickupGold) << "the round is not full yet";
  Run(0.25);
  EXPECT_FALSE(other->_canPickupGold);
  sessiontest::Sent ask = Expect("room.roomHandler.exchangeGhost");
  EXPECT_EQ(ask.body["uid"], "20");
  // A full round only asks. The roles change in two stages: the server's answer ends this player's
  // time as a ghost, and the push to the room makes the other one the ghost.
  EXPECT_TRUE(me->ISGHOST()) << "until the server answers";
  Respond(ask, {{"code", 200}});
  Frames();
  EXPECT_FALSE(me->ISGHOST());
  EXPECT_TRUE(me->_canPickupGold);
  // The server tells the room who the ghost is now.
  Push("onExchangeGhost", {{"uid", "20"}});
  Frames();
  EXPECT_TRUE(other->ISGHOST());
  EXPECT_EQ(room->_ghostId, "20");
  EXPECT_EQ(me->GHOSTNUM(), 1);
  EXPECT_EQ(other->GHOSTNUM(), 1);
}

TEST_F(CharacterTest, AnotherClientsGhostDecidesNothingHere) {
  Person* other = Spawn("20", false, 0, 0);
  Spawn("30", false, 4, 0);
  room->_ghostId = "20";
  other->SetGhost(true);
  // Waits out the time after the change, so protection cannot be the reason why the touch has no
  // effect.
  Run(4.1);
  room->GetPerson("30")->transform()->SetPosition({0.2f, 0, 0});
  Steps(3);
  // Contact is judged by the client that drives the ghost. This one holds only a copy, so it keeps
  // no touch lists for it and relays nothing.
  EXPECT_TRUE(other->_touchOtherList.empty());
  EXPECT_TRUE(Relayed("20").empty());
}

TEST_F(CharacterTest, InAWhaleRoomTheTenthBumpKnocksTheFishOffAndProtectsTheCarrier) {
  room->_roomType = ERoomType::whale;
  Person* me = Spawn(kSelf, true, 0, 0);
  Person* other = Spawn("20", false, 4, 0);
  // Done by hand because ChangeFish is called directly here; the ordinary way of taking a fish,
  // TouchFish, enlarges the reach itself.
  me->ChangeColliderSize(2);
  me->ChangeFish("B1");
  ASSERT_TRUE(me->HAVEFISH());
  ASSERT_NE(me->_fish.get(), nullptr);
  EXPECT_EQ(me->_fish->layer, Layer("FISH"));
  for (int bump = 1; bump <= 10; ++bump) {
    SCOPED_TRACE(bump);
    other->transform()->SetPosition(Flat(me) + Vector3{0.5f, 0, 0});
    Steps(1);
    if (bump == 1) {
      EXPECT_NEAR(me->transform()->position().y, 0.45f, 1e-5) << "a bump lifts the carrier";
    }
    // The other character has to leave the trigger again, since a bump is counted on entering it
    // and not while staying inside.
    other->transform()->SetPosition({4, 0, 4});
    Steps(1);
    if (bump < 10) {
      // Runs from 9 down to 1. The tenth bump uses up the last point, drops the fish and sets the
      // count back to 10 for the next one.
      EXPECT_EQ(me->_blood, 10 - bump);
    }
  }
  EXPECT_EQ(me->_blood, 10);
  Steps(5);
  EXPECT_NEAR(me->transform()->position().y, 0, 1e-4) << "and it comes back down";
  EXPECT_FALSE(me->HAVEFISH());
  EXPECT_EQ(me->_fish.get(), nullptr);
  EXPECT_TRUE(me->_shine);
  // The doubled reach of 1.2 ends together with the fish.
  EXPECT_EQ(me->GetComponent<engine::SphereCollider>()->radius, 0.6f);
  EXPECT_GE(Controls(kSelf, 10).size(), 10u) << "each bump sends the carrier's position";

  // The fish lies down again 2 s later, catchable 1 s after that; the carrier is free at 3 s.
  Run(2.05);
  EXPECT_TRUE(me->_shine) << "still protected";
  engine::GameObject* sign = engine::GameObject::Find("B1");
  ASSERT_NE(sign, nullptr);
  // The sign has no parent: it lies in the arena by itself and no longer hangs on a character.
  EXPECT_EQ(sign->transform()->parent(), nullptr);
  EXPECT_NEAR(sign->transform()->position().y, 0.5f, 1e-5);
  // It can be seen but not yet caught; the collider stays off for one more second.
  EXPECT_FALSE(sign->GetComponent<engine::SphereCollider>()->enabled());
  EXPECT_EQ(GroundManager::Instance()->GetTouchSign("B1"), sign->GetComponent<TouchFish>()) << "a sign of the arena again";
  Run(1);
  EXPECT_FALSE(me->_shine);
  EXPECT_TRUE(sign->GetComponent<engine::SphereCollider>()->enabled());

  // The old carrier walks onto it and asks the server for it.
  me->transform()->SetPosition({sign->transform()->position().x, 0, sign->transform()->position().z});
  // Walking onto the sign only sends a request. The character remembers the sign as the one it
  // wants, and the server decides.
  Steps(2);
  sessiontest::Sent ask = Expect("room.roomHandler.pickUpBox");
  EXPECT_EQ(ask.body["boxId"], "B1");
  EXPECT_EQ(me->GetWillTouch(), sign->GetComponent<TouchFish>());
}

TEST_F(CharacterTest, BlownUpWhileCarryingAFishDropsIt) {
  room->_roomType = ERoomType::whale;
  Person* me = Spawn(kSelf, true, 0, 0);
  me->ChangeFish("B2");
  // A blow takes the fish at once, without counting down the ten bumps.
  me->SetDead(2, {0, 0, 1});
  EXPECT_FALSE(me->HAVEFISH());
  Run(2.05);
  EXPECT_NE(engine::GameObject::Find("B2"), nullptr);
}

TEST_F(CharacterTest, AFishWhoseCarrierLeavesTheRoomLandsTwoSecondsLaterAsASignOfTheArena) {
  room->_roomType = ERoomType::whale;
  Spawn(kSelf, true, 0, 0);
  Person* other = Spawn("20", false, 2, 2);
  other->ChangeFish("B3");
  // The carrier's object goes with this message, so the fish has to be released from it and its
  // landing must not depend on the carrier.
  Push("onExitRoom", {{"uid", "20"}});
  Frames(2);
  EXPECT_EQ(room->GetPerson("20"), nullptr) << "the carrier is gone at once";
  Run(2.05);
  engine::GameObject* sign = engine::GameObject::Find("B3");
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->transform()->parent(), nullptr);
  EXPECT_NEAR(sign->transform()->position().y, 0.5f, 1e-5);
  // On the first safe spot of the rings of 4 units around where it was carried.
  const std::vector<Vector3> spots = GroundManager::Instance()->GetRelifeNearPos({2, 0, 2}, 1, 4);
  ASSERT_EQ(spots.size(), 1u);
  const Vector3 at = sign->transform()->position();
  EXPECT_LT(Vector3::Distance({at.x, 0, at.z}, {spots[0].x, 0, spots[0].z}), 0.01f);
  EXPECT_EQ(GroundManager::Instance()->GetTouchSign("B3"), sign->GetComponent<TouchFish>());
  Run(1);
  EXPECT_TRUE(sign->GetComponent<engine::SphereCollider>()->enabled()) << "catchable again";
}

TEST_F(CharacterTest, TakingAFishDoublesTheCarriersReachAndLosingItBringsItBack) {
  room->_roomType = ERoomType::whale;
  Person* me = Spawn(kSelf, true, 0, 0);
  me->ChangeFish("B4");
  // Taking needs a sign lying in the arena, so the test makes one by dropping a fish first.
  me->DropSign();  // the fish lies down 2 s later
  Run(2.05);
  engine::GameObject* sign = engine::GameObject::Find("B4");
  ASSERT_NE(sign, nullptr);
  struct Case {
    const char* what;
    std::function<void()> act;
    float radius;
  };
  // The order matters: the second case loses the fish that the first one took, on the same
  // character.
  const std::vector<Case> cases = {
      {"taken", [&] { me->TouchFish(sign->GetComponent<TouchFish>(), 1); }, 1.2f},
      {"lost", [&] { me->DropSign(); }, 0.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    auto* trigger = me->GetComponent<engine::SphereCollider>();
    EXPECT_FLOAT_EQ(trigger->radius, c.radius);
    // The centre rises with the radius, so the bottom of the sphere stays at ground level whatever
    // its size.
    EXPECT_FLOAT_EQ(trigger->center.get().y, c.radius);
  }
}

TEST_F(CharacterTest, GoingInvisibleFadesTheLocalPlayerToAFifthAndOthersOutOfSight) {
  Person* me = Spawn(kSelf, true, 0, 0);
  Person* other = Spawn("20", false, 2, 0);
  struct Case {
    Person* who;
    float end;  // opacity the fade goes to, over 20 steps
  };
  for (Case c : {Case{me, 0.2f}, Case{other, 0}}) {
    SCOPED_TRACE(c.who->UID());
    c.who->SetHide(true);
    Steps(10);
    // Opacity falls evenly from 1: after 10 of 20 steps the local player is at 0.6 and the other
    // at 0.5.
    EXPECT_NEAR(c.who->_smr->color.a, 1 + (c.end - 1) * 0.5f, 0.03f) << "half way";
    Steps(12);
    EXPECT_FALSE(c.who->_changeAlpha);
    // At opacity 0 the mesh object is switched off altogether; at 0.2 it has to stay on.
    EXPECT_EQ(c.who->_smr->gameObject()->activeSelf(), c.who == me) << "the local player still sees itself";
  }
}

TEST_F(CharacterTest, GrassHidesACharacterFromPlayersOutsideItsPatch) {
  Person* me = Spawn(kSelf, true, 0, 0);
  Person* other = Spawn("20", false, 2, 0);
  other->InGrass(true, "G1");
  EXPECT_FALSE(other->ISLOOKED());
  EXPECT_FALSE(other->_smr->gameObject()->activeSelf());

  // Visibility depends on where the local player stands too: entering the same patch brings the
  // other one back into view.
  me->InGrass(true, "G1");
  EXPECT_TRUE(other->_smr->gameObject()->activeSelf());
  EXPECT_EQ(other->_smr->material, "DynamicLoad/" + other->SKIN().mat + "_alpha") << "translucent to a player inside";
  EXPECT_EQ(me->_smr->material, "DynamicLoad/" + me->SKIN().mat + "_alpha");

  engine::LogCapture log;
  // Leaving a patch the character is not in is logged and otherwise ignored; it still counts as
  // being in G1 until the next call.
  other->InGrass(false, "G9");
  EXPECT_TRUE(log.Contains("Error G9"));
  other->InGrass(false, "G1");
  me->InGrass(false, "G1");
  EXPECT_TRUE(other->ISLOOKED());
  EXPECT_EQ(other->_smr->material, "DynamicLoad/" + other->SKIN().mat);
  EXPECT_TRUE(other->GetInGrassName().empty());
}

TEST_F(CharacterTest, AFadeTakesTwentyStepsEndsOnceAndAFadeBetweenEqualOpacitiesEndsAtOnce) {
  struct Case {
    float begin, end;
    // A real fade may need one step more than 20 before it reports its end; equal opacities must
    // report in the very first step.
    int minSteps, maxSteps;  // physics steps until the end callback
  };
  for (Case c : {Case{0.2f, 1, 20, 21}, Case{1, 0, 20, 21}, Case{1, 1, 1, 1}, Case{0.2f, 0.2f, 1, 1}}) {
    SCOPED_TRACE(std::to_string(c.begin) + " to " + std::to_string(c.end));
    Person* p = Spawn("20", false, 0, 0);
    int ended = 0, steps = 0;
    p->SlowChangeHide(c.begin, c.end, [&] { ++ended; });
    EXPECT_FLOAT_EQ(p->_smr->color.a, c.begin);
    // The limit of 40 steps makes a callback that does not come fail the checks below instead of
    // hanging the test.
    while (!ended && steps < 40) {
      Steps(1);
      ++steps;
    }
    EXPECT_GE(steps, c.minSteps);
    EXPECT_LE(steps, c.maxSteps);
    // Allows one step of the fade, a twentieth of its range: 0.04 for 0.2 to 1.
    EXPECT_NEAR(p->_smr->color.a, c.end, std::abs(c.end - c.begin) * 0.05f + 1e-4f);
    // Once ended the fade writes no more: the protective blinking shows.
    p->SetPersonState(1);
    // Collects the distinct opacities seen. A fade that went on writing its end value would leave
    // far fewer than five.
    std::set<float> seen;
    for (int i = 0; i < 10; ++i) {
      Steps(1);
      seen.insert(p->_smr->color.a);
    }
    EXPECT_EQ(ended, 1);
    EXPECT_GE(seen.size(), 5u) << "blinking";
    engine::Destroy(p->gameObject());
    Frames();
  }
}

TEST_F(CharacterTest, BlindnessLastsItsTimeOnTheLocalPlayerAndRemovesItself) {
  Person* me = Spawn(kSelf, true, 0, 0);
  Person* other = Spawn("20", false, 2, 0);
  // The component sits on another character, yet it is the local player who goes blind.
  auto* mask = other->gameObject()->AddComponent<MaskPerson>();
  int ended = 0;
  mask->Init(0.5f, [&] { ++ended; });
  Frames();
  EXPECT_TRUE(me->BLIND());
  Run(0.3);
  mask->ReFresh();
  // 0.7 s after Init but only 0.4 s after the refresh, so the effect holds just because the time
  // began anew.
  Run(0.4);
  EXPECT_TRUE(me->BLIND()) << "refreshed: 0.5 s from the refresh";
  Run(0.2);
  EXPECT_FALSE(me->BLIND());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(other->GetComponent<MaskPerson>(), nullptr);
}

TEST_F(CharacterTest, RevivalClearsItemsAndTheEffectsItemsPutOnTheCharacter) {
  Person* me = Spawn(kSelf, true, 0, 0);
  me->ReceiveItem(0);
  auto* mask = me->gameObject()->AddComponent<MaskPerson>();
  // 30 s is far longer than the test runs, so the effect cannot have ended by itself.
  mask->Init(30, nullptr);
  engine::Transform* slot = me->transform()->Find("TX")->GetChild(0);
  engine::GameObject::Create("effect", slot);
  me->SetDead(0, {});
  // Everything is gone a frame after the character is taken out, well before it revives three
  // seconds later.
  Frames();
  EXPECT_EQ(me->HaveTool(), 0);
  EXPECT_EQ(me->GetComponent<MaskPerson>(), nullptr);
  // Only what was hung under the slot is removed; the slot itself stays for later effects.
  EXPECT_EQ(slot->childCount(), 0);
  EXPECT_FALSE(me->BLIND());
}

TEST_F(CharacterTest, EverySkinBuildsACharacterThatStandsOnTheGround) {
  int skins = 0;
  for (const auto& role : SkinConfig::Instance().GetAll())
    for (const STUIdMat& skin : role) {
      SCOPED_TRACE(skin.prefab);
      Person* p = Spawn(kSelf, true, 1, 1, skin.id);
      ASSERT_NE(p, nullptr);
      ++skins;
      ASSERT_NE(p->_smr.get(), nullptr) << "body mesh";
      // Some skins have a second mesh. Their material name then splits into a part A and a part B;
      // the others use the plain name.
      if (p->_smrO) {
        EXPECT_EQ(p->_smr->material, "DynamicLoad/" + skin.mat + "_A");
        EXPECT_EQ(p->_smrO->material, "DynamicLoad/" + skin.mat + "_B");
      } else {
        EXPECT_EQ(p->_smr->material, "DynamicLoad/" + skin.mat);
      }
      EXPECT_NE(engine::Resources::LoadMaterial(p->_smr->material), nullptr);
      for (const char* child : {"TW", "TX", "ZD", "body"}) EXPECT_NE(p->transform()->Find(child), nullptr) << child;
      EXPECT_GT(p->transform()->Find("TX")->childCount(), 0);
      // Goes through the states 0 to 10 in order. Each must be accepted, and the animator has to
      // end up with the last one.
      for (int k = 0; k <= 10; ++k) EXPECT_TRUE(p->_sc->SetState(k)) << k;
      EXPECT_EQ(p->_ani->GetInteger("state"), 10);
      EXPECT_NE(p->GetComponent<engine::SphereCollider>(), nullptr);
      EXPECT_TRUE(p->GetComponent<engine::SphereCollider>()->isTrigger);
      // Half a second is more than a character may spend without ground, so it also shows that the
      // floor is found under each model.
      Run(0.5);
      EXPECT_NEAR(p->transform()->position().y, 0, 1e-4) << "the body keeps it on the ground";
      EXPECT_FALSE(p->_dead);
      engine::Destroy(p->gameObject());
      Frames();
    }
  // Catches a skin lost from the table, over which the loop would pass silently. The number has to
  // follow when skins are added or removed.
  EXPECT_EQ(skins, 72);
}

TEST(StateComTest, UnknownAndCallbackLessStatesAreRefusedWithALogLine) {
  engine::Log::SetQuiet(true);
  engine::World world;
  engine::LogCapture log;
  auto* sc = engine::GameObject::Create("P")->AddComponent<StateCom>();
  std::vector<std::string> calls;
  EXPECT_TRUE(sc->RegStateQ(1, [&] { calls.push_back("start1"); }, [&] { calls.push_back("update1"); },
                            [&] { calls.push_back("end1"); }));
  // A second registration of the same id is refused and the first callbacks stay, as the recorded
  // calls show.
  EXPECT_FALSE(sc->RegStateQ(1, nullptr, nullptr, nullptr));
  EXPECT_TRUE(sc->RegStateQ(2, nullptr, nullptr, nullptr));
  EXPECT_TRUE(sc->SetState(1));
  // The update callback runs with a frame, not inside SetState.
  world.Frame();
  EXPECT_FALSE(sc->SetState(7));
  EXPECT_EQ(sc->GetState(), 1) << "an id never registered changes nothing";
  EXPECT_TRUE(log.Contains("Error state ID :7 is NULL P"));
  EXPECT_FALSE(sc->SetState(2));
  // Unlike an unknown id, a state registered without callbacks is entered although SetState
  // returns false, so false does not mean that the old state still holds.
  EXPECT_EQ(sc->GetState(), 2);
  EXPECT_EQ(sc->GetOldState(), 1);
  EXPECT_TRUE(log.Contains("Error state ID :2 is NULL P"));
  // end1 appears once, from leaving state 1 for state 2; the refused id 7 did not end it.
  EXPECT_EQ(calls, (std::vector<std::string>{"start1", "update1", "end1"}));
  // Quiet logging is a global setting, so it is put back for the tests that follow.
  engine::Log::SetQuiet(false);
}

}  // namespace
}  // namespace chartest
