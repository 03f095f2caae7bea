// The arena built from the shipped map Map1 and the server's tile events applied to it:
// conveyors, drops and restores, replacements, moving tiles and breaking tiles.
#include <algorithm>
#include <functional>

#include "arena/DropAnimation.h"
#include "engine/Animator.h"
#include "game/arena_fixture.h"
#include "match/Logic.h"
#include "platform/Pomelo.h"

using namespace arenatest;

namespace {

// Map1 is 10 x 10 tiles of 2 units: tile T_c_r lies at x = 2c - 9, z = 2r - 9.
constexpr int kTiles = 100 - 12 + 1;  // minus the channel's holes, plus the moving tile

// Null when the tile has no body; most callers use the result unchecked, which the first test
// below justifies by looking at every tile of the map.
Rigidbody* Body(Ground* g) { return g->gameObject()->GetComponent<Rigidbody>(); }

// Drops the ground position that CheckPoint also hands back and keeps the verdict.
bool Safe(Vector3 p) {
  Vector3 re;
  return GroundManager::CheckPoint(p, re);
}

}  // namespace

TEST_F(ArenaTest, BuildingTheMapIndexesEveryTileAndAnswersTheMarkerGroups) {
  EXPECT_TRUE(log.Contains("Ground : Map/Map1"));
  ASSERT_TRUE(gm->_ground);
  EXPECT_EQ(gm->_ground->name, "Ground");
  EXPECT_EQ(gm->_ground->transform()->parent(), gm->transform());
  EXPECT_EQ(gm->GetGroundName(), "Map/Map1");

  // 100 grid places less 12 holes plus the moving tile make 89 entries, in the dictionary and in
  // the position list alike.
  ASSERT_EQ(gm->_indexNameDic.size(), static_cast<size_t>(kTiles));
  EXPECT_EQ(gm->_posIndexList.size(), static_cast<size_t>(kTiles));
  EXPECT_EQ(gm->GetIndexFromName("T_0_0"), 0);
  // The index counts along the columns first, so T_1_0 follows T_0_0. The moving tile comes last,
  // at 88.
  EXPECT_EQ(gm->GetIndexFromName("T_1_0"), 1);
  EXPECT_EQ(gm->GetIndexFromName("Move_1"), kTiles - 1);
  // Marker groups, obstacles, grass and walls belong to the map too but are no tiles; like an
  // unknown name they give -1.
  for (const char* notTile : {"P", "M", "G", "Rock1", "Grass_1", "BWall_1", "nope"}) EXPECT_EQ(gm->GetIndexFromName(notTile), -1) << notTile;

  Ground* t = Tile("T_3_2");
  ASSERT_NE(t, nullptr);
  // From the grid rule: x = 2 * 3 - 9 = -3 and z = 2 * 2 - 9 = -5.
  EXPECT_TRUE(Near(t->_oldPos, {-3, 0, -5}));
  EXPECT_TRUE(Near(gm->_groundDic.at("T_3_2").pos, {-3, 0, -5}));
  EXPECT_EQ(gm->_groundDic.at("T_3_2").parent.get(), gm->_ground->transform());
  for (auto& [name, rec] : gm->_groundDic) {
    // Tiles have to be kinematic from the start, or gravity would pull the arena down.
    ASSERT_NE(Body(rec.script.get()), nullptr) << name;
    EXPECT_TRUE(Body(rec.script.get())->isKinematic) << name;
  }
  // A breaking tile holds its remaining steps and the number to start again from; -1 marks a tile
  // that does not count steps.
  EXPECT_EQ(Tile("TG_3")->_times, 3);
  EXPECT_EQ(Tile("TG_3")->_initTimes, 3);
  EXPECT_EQ(Tile("T_3_2")->_times, -1);

  EXPECT_TRUE(Near(gm->GetPos(0), {-7, 0, -1}));
  EXPECT_TRUE(Near(gm->GetPos(5), {7, 0, -5}));
  EXPECT_TRUE(Near(gm->GetMPos("2"), {-1, 0, 5}));
  ASSERT_EQ(gm->_refreshPosList.size(), 10u);
  EXPECT_TRUE(Near(gm->GetItemPos(0), {-5, 0, -5}));
  // The ten places have indexes 0 to 9, so 10 and -1 are the nearest values outside. Both return
  // the marker value instead of reading past the list.
  EXPECT_EQ(gm->GetItemPos(10), GroundManager::kNoItemPos);
  EXPECT_EQ(gm->GetItemPos(-1), GroundManager::kNoItemPos);
  // Names repeat within the group, so the markers are compared as a list in their order and not
  // looked up by name.
  std::vector<std::string> coins;
  for (Transform* m : gm->GetPosList("G/2")) coins.push_back(m->gameObject()->name);
  EXPECT_EQ(coins, (std::vector<std::string>{"1", "2", "3", "2", "1"}));
}

TEST_F(ArenaTest, AMissingMapIsReportedAndBuildsNothing) {
  // A second manager beside the fixture's, so the empty results cannot come from the map already
  // built.
  auto* other = GameObject::Create("Other")->AddComponent<GroundManager>();
  other->InitGround("Map/NoSuchMap");
  EXPECT_TRUE(log.Contains("have no res Map/NoSuchMap"));
  EXPECT_FALSE(other->_ground);
  EXPECT_TRUE(other->_groundDic.empty());
  EXPECT_EQ(other->GetGroundName(), "Map/NoSuchMap");
}

TEST_F(ArenaTest, AConveyorTurnsToItsFaceAndCarriesControllableCharactersWhileTheGameRuns) {
  // Both stand at the centre of T_2_2 (2 * 2 - 9 = -5) and are registered on it. They differ just
  // in the control lock.
  Person* rider = PersonAt("1", -5, -5, "T_2_2");
  rider->_lockControl = false;
  Person* locked = PersonAt("2", -5, -5, "T_2_2");
  locked->_lockControl = true;
  // The two values are the face and the speed in units per second.
  gm->ChangeGround("T_2_2", "", Ground::kConveyor, {2, 4.0f});
  Ground* t = Tile("T_2_2");
  EXPECT_EQ(t->_state, Ground::kConveyor);
  EXPECT_EQ(t->_face, 2);
  EXPECT_FLOAT_EQ(t->_heroSpeed, 4);
  EXPECT_LT(Quaternion::Angle(t->transform()->localRotation(), Quaternion::Euler(0, 135, 0)), 0.1f);
  EXPECT_FLOAT_EQ(t->transform()->GetChild(0)->gameObject()->GetComponent<Animator>()->speed, 4);

  Run(1);
  const Vector3 forward = Quaternion::Euler(0, 135, 0) * Vector3::forward();
  // One second at 4 units per second. That takes the rider well off the 2-unit tile, yet it is
  // still carried: the tile moves the characters registered on it and does not look at where they
  // are. The tolerance of 0.05 is less than one step of 0.08.
  EXPECT_TRUE(Near(rider->transform()->position(), Vector3{-5, 0, -5} + forward * 4, 0.05f));
  EXPECT_TRUE(Near(locked->transform()->position(), {-5, 0, -5}));

  // The conveyor is still turned on and the rider still registered; just the room's end flag
  // changes.
  room->_roomEnd = true;
  const Vector3 before = rider->transform()->position();
  Run(0.5);
  EXPECT_TRUE(Near(rider->transform()->position(), before)) << "the conveyor stops with the game";
}

TEST_F(ArenaTest, EachConveyorFaceTurnsTheTileAndCarriesItsRidersThatWay) {
  struct Case {
    int face;
    float yaw;  // degrees about the vertical axis
  };
  for (Case c : {Case{0, -45}, Case{1, -135}, Case{2, 135}, Case{3, 45}}) {
    SCOPED_TRACE(c.face);
    Person* rider = PersonAt("r" + std::to_string(c.face), -5, -5, "T_2_2");
    rider->_lockControl = false;
    // The same tile is turned again for every face, so the yaw has to be set and not added: face 1
    // after face 0 must give -135 degrees, not -180.
    gm->ChangeGround("T_2_2", "", Ground::kConveyor, {c.face, 2.0f});
    Ground* t = Tile("T_2_2");
    EXPECT_LT(Quaternion::Angle(t->transform()->localRotation(), Quaternion::Euler(0, c.yaw, 0)), 0.1f);
    Run(0.5);
    const Vector3 way = Quaternion::Euler(0, c.yaw, 0) * Vector3::forward();
    EXPECT_TRUE(Near(rider->transform()->position(), Vector3{-5, 0, -5} + way * 1, 0.05f)) << "2 units a second";
    // The rider is taken off the tile's list before it is destroyed, so the next round starts
    // without it.
    gm->ChangeOnGround(rider, "T_2_2", "");
    Destroy(rider->gameObject());
    world->RunFrames(1);
  }
}

TEST_F(ArenaTest, TheDropShakeGoesDownAndUpInEighthsOfASecondAtItsSpeed) {
  Ground* t = Tile("T_2_4");
  gm->ChangeGround("T_2_4", "", Ground::kDropOrRestore, {0, 0});
  // 1.2 * 0.02 = 0.024 units of height for one step.
  const float step = 1.2f * 0.02f;  // shakeRange units per second, one physics step
  // The span from 6 to 12 uses the times 0.12 to 0.22 s: one step down, as 0.12 is still within
  // 0.125, then five up, net +4. The span from 12 to 19 starts with one step up at 0.24 s and goes
  // down six times, net -5.
  struct Span {
    int from, to;  // physics steps since the drop
    int steps;     // net steps up (+) or down (-) between them
  };
  // Step k shakes with the time k - 1 steps after the drop: down while t <= 0.125, up until
  // 0.25, and so on; the spans keep clear of the quarter seconds' edges.
  const Span spans[] = {{0, 6, -6}, {6, 12, 4}, {12, 19, -5}, {19, 24, 5}, {27, 31, -4}, {32, 37, 5}, {38, 43, -5}, {44, 49, 5}};
  int at = 0;
  float y = t->transform()->position().y;
  for (const Span& span : spans) {
    SCOPED_TRACE(std::to_string(span.from) + " to " + std::to_string(span.to));
    // Runs the frames between two spans without judging them. The height is read afresh
    // afterwards, so whatever happens at the edges left out does not carry into the next span.
    world->RunFrames(span.from - at);
    y = t->transform()->position().y;
    world->RunFrames(span.to - span.from);
    at = span.to;
    EXPECT_NEAR(t->transform()->position().y - y, span.steps * step, 1e-4f);
    // The last span ends at step 49, or 0.98 s, just inside the second of shaking.
    EXPECT_TRUE(Body(t)->isKinematic) << "it only shakes within its second";
  }
}

TEST_F(ArenaTest, ADroppedTileShakesForOneSecondThenShrinksAndFallsAndARestoreBringsItBack) {
  Person* p = PersonAt("1", -5, -1, "T_2_4");
  Ground* t = Tile("T_2_4");
  const Vector3 home = t->transform()->position();
  gm->ChangeGround("T_2_4", "", Ground::kDropOrRestore, {0, 0});
  EXPECT_EQ(t->_state, Ground::kDropOrRestore);
  ASSERT_NE(t->GetComponent<DropAnimation>(), nullptr);

  // Down at 1.2 units per second while t <= 0.125 (the steps at t = 0 ... 0.12), then up.
  const float step = 1.2f * 0.02f;
  // Seven steps down give -7 * 0.024 = -0.168 units; the six that follow go up and leave -0.024.
  world->RunFrames(7);
  EXPECT_NEAR(t->transform()->position().y, -7 * step, 1e-4f);
  EXPECT_FLOAT_EQ(t->transform()->position().x, home.x);
  world->RunFrames(6);
  EXPECT_NEAR(t->transform()->position().y, -1 * step, 1e-4f);
  EXPECT_TRUE(Body(t)->isKinematic);
  EXPECT_TRUE(Safe(home)) << "a shaking tile still holds";

  // With the 13 steps before, 0.26 s, this makes 1.04 s: just past the shake, when the body is
  // released to fall.
  Run(0.78);
  EXPECT_FALSE(Body(t)->isKinematic);
  EXPECT_TRUE(Near(t->transform()->localScale(), Vector3::one() * 0.7f));
  Run(1);
  EXPECT_LT(t->transform()->position().y, -2);
  EXPECT_FALSE(Safe(home));
  // The fall does not clear the tile's list of characters; the restored tile below still has the
  // same one.
  EXPECT_EQ(t->PersonList().size(), 1u);
  // Once it has left the arena it is parked, so that every client ends with the same arena.
  ASSERT_TRUE(world->RunUntil([&] { return !t->gameObject()->activeSelf(); }, 5));
  // The resting place is computed from the home position and not from where the fall happened to
  // end. The body is kinematic again, so the tile stays there for the next half second.
  EXPECT_TRUE(Near(t->transform()->position(), home - Vector3{0, Ground::kGoneDepth, 0}));
  EXPECT_TRUE(Body(t)->isKinematic);
  Run(0.5);
  EXPECT_TRUE(Near(t->transform()->position(), home - Vector3{0, Ground::kGoneDepth, 0}));

  // The first value chooses the direction: 0 drops the tile, 1 restores it.
  gm->ChangeGround("T_2_4", "", Ground::kDropOrRestore, {1, 0});
  EXPECT_TRUE(t->gameObject()->activeSelf());
  EXPECT_TRUE(Near(t->transform()->position(), home));
  EXPECT_TRUE(Near(t->transform()->localScale(), Vector3::one()));
  EXPECT_TRUE(Body(t)->isKinematic);
  // Lets a few steps pass, so that a fall or shake still under way would show.
  Run(0.1);
  EXPECT_TRUE(Near(t->transform()->position(), home)) << "a restored tile stays";
  EXPECT_TRUE(Safe(home));
  ASSERT_EQ(t->PersonList().size(), 1u);
  EXPECT_EQ(t->PersonList()[0].get(), p);
}

TEST_F(ArenaTest, ARestoreDuringTheShakeCancelsTheFall) {
  Ground* t = Tile("T_2_4");
  gm->ChangeGround("T_2_4", "", Ground::kDropOrRestore, {0, 0});
  // The middle of the one-second shake. The run after the restore reaches 2 s from the drop, well
  // after the body would have been released, so a body still kinematic shows that the drop was
  // cancelled.
  Run(0.5);
  gm->ChangeGround("T_2_4", "", Ground::kDropOrRestore, {1, 0});
  Run(1.5);
  EXPECT_TRUE(Body(t)->isKinematic);
  EXPECT_TRUE(Near(t->transform()->localPosition(), t->_oldPos));
}

TEST_F(ArenaTest, AReplacedTileKeepsItsNamePoseAndTheCharactersStandingOnIt) {
  Person* a = PersonAt("1", 3, -1, "T_6_4");
  Person* b = PersonAt("2", 3, -1, "T_6_4");
  Ground* old = Tile("T_6_4");
  // Taken before the exchange: events and lookups go by name, and the index must still lead to the
  // same tile afterwards.
  const int index = gm->GetIndexFromName("T_6_4");
  gm->ChangeGround("T_6_4", "Map/Tile_Ice", Ground::kDropOrRestore, {1, 0});
  EXPECT_TRUE(log.Contains("T_6_4 Map/Tile_Ice 2 2 (3.00, 0.00, -1.00)"));
  Ground* now = Tile("T_6_4");
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, old);
  EXPECT_EQ(now->gameObject()->name, "T_6_4");
  EXPECT_EQ(now->gameObject()->layer, LayerMask::NameToLayer("GROUND"));
  EXPECT_EQ(now->transform()->parent(), gm->_ground->transform());
  // The new model takes over the place of the old one: 2 * 6 - 9 = 3 and 2 * 4 - 9 = -1.
  EXPECT_TRUE(Near(now->transform()->localPosition(), {3, 0, -1}));
  EXPECT_TRUE(Near(now->_oldPos, {3, 0, -1}));
  // Both characters move to the new tile's list, in the same order, without registering again.
  ASSERT_EQ(now->PersonList().size(), 2u);
  EXPECT_EQ(now->PersonList()[0].get(), a);
  EXPECT_EQ(now->PersonList()[1].get(), b);
  Run(0.1);
  // The old object may share the name until it is gone, so the search by name is made after a
  // short run.
  EXPECT_EQ(gm->_ground->transform()->Find("T_6_4"), now->transform()) << "the old tile is gone";
  EXPECT_FALSE(Safe({3, 0, -1})) << "the tile is ice now";
  EXPECT_EQ(gm->GetIndexFromName("T_6_4"), index);
}

TEST_F(ArenaTest, AReplacementThatCannotBeBuiltLeavesTheTileGoneUntilALaterOneBuildsIt) {
  gm->ChangeGround("T_6_4", "Map/NoSuchTile", Ground::kDropOrRestore, {1, 0});
  Run(0.1);
  // The dictionary keeps the record of the tile with an empty script, which is why a later event
  // can still find the name and build on it.
  EXPECT_EQ(Tile("T_6_4"), nullptr);
  EXPECT_FALSE(Safe({3, 0, -1}));
  // An event without a model has no tile to act on here and must pass without a crash.
  gm->ChangeGround("T_6_4", "", Ground::kConveyor, {1, 2.0f});  // nothing to change
  log.Clear();
  gm->ChangeGround("T_6_4", "Map/Tile", Ground::kDropOrRestore, {1, 0});
  EXPECT_TRUE(log.Contains("ground script has be destroyed T_6_4"));
  ASSERT_NE(Tile("T_6_4"), nullptr);
  Run(0.1);
  EXPECT_TRUE(Safe({3, 0, -1}));

  // The obstacle model carries no Ground component, so it is reported and the tile counts as gone.
  gm->ChangeGround("T_6_4", "Map/Obstacle", Ground::kDropOrRestore, {1, 0});
  EXPECT_TRUE(log.Contains("ground have no script!"));
  EXPECT_EQ(Tile("T_6_4"), nullptr);
}

TEST_F(ArenaTest, AMovingTileVisitsItsWaypointsWithPausesAndCarriesItsRiders) {
  struct Case {
    int type;
    bool returnsToFirst;
  };
  for (Case c : {Case{Ground::kMoveOnce, false}, Case{Ground::kMoveLoop, true}}) {
    SCOPED_TRACE(c.type);
    // Rebuilds world, map and clock for each case, so the second does not start from where the
    // first left the tile and the time check below holds for both. Pointers such as gm are
    // replaced by this, so the test fetches its own afterwards.
    TearDown();
    SetUp();
    Person* rider = PersonAt("1", -1, -5, "Move_1");
    Ground* t = Tile("Move_1");
    // The fields are event kind, tile, speed, move type and pause; the waypoint names begin at
    // index 5, which is the last argument of the call.
    const std::vector<std::string> entry = {"5", "Move_1", "4", std::to_string(c.type), "0.5", "2", "3"};
    gm->MoveGround("Move_1", 4, c.type, 0.5f, entry, 5);
    EXPECT_TRUE(log.Contains("Move_1  MoveGround True Move_1 (Ground)  type:" + std::to_string(c.type)));
    EXPECT_EQ(t->_state, c.type);

    // 10 units at 4 units per second to the first waypoint, then a pause of 0.5 s there.
    Run(1);
    // 4 units on from the start at z = -5. The tolerance covers one step of 0.08.
    EXPECT_TRUE(Near(t->transform()->position(), {-1, 0, -1}, 0.1f));
    EXPECT_TRUE(Near(rider->transform()->position(), {-1, 0, -1}, 0.1f)) << "the rider moves with the tile";
    ASSERT_TRUE(world->RunUntil([&] { return t->_state == Ground::kStill; }, 3));
    // 10 units at 4 units per second take 2.5 s. The state goes to still during the pause, which
    // is how the arrival is noticed, even for a loop.
    EXPECT_NEAR(Time::time(), 2.5, 0.1);
    // Compared exactly: the tile is set onto the waypoint, not left a fraction of a step away from
    // it.
    EXPECT_EQ(t->transform()->position(), gm->GetMPos("2"));
    Run(0.4);
    EXPECT_EQ(t->transform()->position(), gm->GetMPos("2")) << "paused";
    ASSERT_TRUE(world->RunUntil([&] { return t->transform()->position() == gm->GetMPos("3"); }, 2));
    // Covers the 0.5 s pause and one second of travel, if there is any. The looping tile is on its
    // way by then; the other has nowhere left to go.
    Run(1.5);
    if (c.returnsToFirst) {
      EXPECT_LT(t->transform()->position().x, 1) << "on its way back to the first waypoint";
      EXPECT_EQ(t->_state, Ground::kMoveLoop);
      EXPECT_TRUE(world->RunUntil([&] { return t->transform()->position() == gm->GetMPos("2"); }, 2));
    } else {
      EXPECT_EQ(t->transform()->position(), gm->GetMPos("3")) << "a one-pass tile stays at its last waypoint";
      EXPECT_EQ(t->_state, Ground::kStill);
    }
  }
}

TEST_F(ArenaTest, ABreakingTileRestoresOnTheStepAfterItsCountAndDropsFiveSecondsLater) {
  Ground* t = Tile("TG_2");
  ASSERT_NE(t, nullptr);
  Person* p = PersonAt("1", 7, -7);
  gm->ChangeOnGround(p, "", "TG_2");
  EXPECT_EQ(t->_times, 2) << "standing on the tile is not a step: a step comes from a control record";
  // Two steps use the count up, 2 to 1 to 0, without any other effect.
  for (int step = 1; step <= 2; ++step) {
    gm->CountStep("TG_2");
    EXPECT_EQ(t->_times, 2 - step);
    EXPECT_EQ(t->_state, Ground::kStill);
  }
  // This step finds the count at 0: it changes the state, fills the count again and starts the
  // five seconds. The tile does not move yet.
  gm->CountStep("TG_2");
  EXPECT_EQ(t->_state, Ground::kDropOrRestore);
  EXPECT_EQ(t->_times, 2) << "the count starts again";
  EXPECT_TRUE(Body(t)->isKinematic);
  // 4.9 s and then 0.2 s put the two checks on either side of the five-second delay.
  Run(4.9);
  EXPECT_EQ(t->GetComponent<DropAnimation>(), nullptr) << "no drop before five seconds";
  Run(0.2);
  ASSERT_NE(t->GetComponent<DropAnimation>(), nullptr);
  EXPECT_TRUE(t->GetComponent<DropAnimation>()->dropSwitch);
  // 6.1 s after the break, so the second of shaking is over and the body has been released.
  Run(1);
  EXPECT_FALSE(Body(t)->isKinematic);
}

TEST_F(ArenaTest, ABrokenTileFallsFiveSecondsLaterWhateverStepsFollowAndStaysGoneUntilAnEventRestoresIt) {
  Ground* t = Tile("TG_2");
  ASSERT_NE(t, nullptr);
  const Vector3 home = t->transform()->position();
  // Two steps for the count and a third that breaks the tile.
  for (int step = 0; step < 3; ++step) gm->CountStep("TG_2");
  ASSERT_EQ(t->_state, Ground::kDropOrRestore) << "broken";
  // Characters keep crossing it through every phase; none of those steps counts.
  struct Phase {
    int until;  // tenths of a second after the break
    const char* what;
    std::function<bool()> holds;
  };
  const std::vector<Phase> phases = {
      {49, "waiting in place", [&] { return t->GetComponent<DropAnimation>() == nullptr && Body(t)->isKinematic; }},
      {55, "shaking", [&] { return t->GetComponent<DropAnimation>() && t->GetComponent<DropAnimation>()->dropSwitch; }},
      {70, "falling", [&] { return !Body(t)->isKinematic; }},
      {300, "gone", [&] { return !t->gameObject()->activeSelf(); }},
  };
  // Not reset between phases, so every limit counts from the break.
  int now = 0;
  for (const Phase& phase : phases) {
    for (; now < phase.until; ++now) {
      gm->CountStep("TG_2");
      Run(0.1);
    }
    EXPECT_TRUE(phase.holds()) << phase.what;
    // Had a step counted, the number would be below 2, or the tile would have broken again and its
    // delay started anew.
    EXPECT_EQ(t->_times, 2) << phase.what;
  }
  EXPECT_FALSE(Safe(home)) << "a fallen tile stays gone";

  // An event brings it back; from then on steps count again and break it again.
  gm->ChangeGround("TG_2", "", Ground::kDropOrRestore, {1, 0});
  EXPECT_TRUE(t->gameObject()->activeSelf());
  EXPECT_TRUE(Near(t->transform()->position(), home));
  // Needs the same three steps as the first time: the restore makes the tile count again from 2.
  for (int step = 0; step < 3; ++step) gm->CountStep("TG_2");
  Run(5.5);
  EXPECT_TRUE(t->GetComponent<DropAnimation>()->dropSwitch) << "broken again and shaking";
  // A restore the server sends still cancels the drop under way.
  gm->ChangeGround("TG_2", "", Ground::kDropOrRestore, {1, 0});
  // Goes on to about 7.5 s after the second break, past the moment the tile would have begun to
  // fall.
  Run(2);
  EXPECT_TRUE(Body(t)->isKinematic);
  EXPECT_TRUE(Near(t->transform()->position(), home));
  EXPECT_TRUE(Safe(home));
}

TEST_F(ArenaTest, EventsNamingWhatTheMapLacksAreSkippedWithOneLogLine) {
  Ground* mover = Tile("Move_1");
  const Vector3 moverHome = mover->transform()->position();
  struct Case {
    const char* what;
    std::function<void()> apply;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"unknown tile, conveyor", [&] { gm->ChangeGround("T_99_1", "", 1, {1, 2.0f}); }, "no tile T_99_1"},
      {"unknown tile, replacement", [&] { gm->ChangeGround("T_99_1", "Map/Tile", 2, {0, 0}); }, "no tile T_99_1"},
      {"unknown tile, move", [&] { gm->MoveGround("T_99_1", 2, 4, 1, {"5", "T_99_1", "2", "4", "1", "1"}, 5); },
       "T_99_1  MoveGround False null  type:4"},
      {"unknown waypoint", [&] { gm->MoveGround("Move_1", 2, 4, 1, {"5", "Move_1", "2", "4", "1", "1", "77"}, 5); },
       "no waypoint M/77"},
      {"unknown gold group", [&] { EXPECT_TRUE(gm->GetPosList("G/77").empty()); }, "no marker group G/77"},
  };
  // The log is cleared before each case, so the counts belong to that one event.
  for (const Case& c : cases) {
    log.Clear();
    c.apply();
    EXPECT_EQ(log.Count(c.line), 1) << c.what;
    // Besides the expected line, any line that names the missing tile or marker is counted, so a
    // second message in other words fails too.
    const auto lines = log.lines();
    const long relevant = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("T_99_1") != std::string::npos || l.find("77") != std::string::npos;
    });
    EXPECT_EQ(relevant, 1) << c.what;
  }
  // Gives a move time to show. The event with the unknown waypoint also named a known one first,
  // and the tile must not have set out for that either.
  Run(1);
  EXPECT_EQ(mover->_state, Ground::kStill);
  EXPECT_EQ(mover->transform()->position(), moverHome);
}

TEST_F(ArenaTest, TheServersArenaEventsReachTheTilesThroughTheMatchController) {
  Logic* logic = GameObject::Create("Logic")->AddComponent<Logic>();
  // The controller is handed the arena directly, so the events need no match start to reach the
  // tiles.
  logic->_gm = gm;
  Person* self = PersonAt("u1", 3, -1, "T_6_4", true);
  room->Self(self);
  Person* other = PersonAt("u2", 3, -1, "T_6_4");
  tb::pomelo::Message push;
  push.route = "onBroadcast";
  // Each string is one event: its kind, the tile's name and fields that depend on the kind. They
  // are applied in one call, so a bad entry must not keep the others from taking effect.
  push.body = tb::JsonDocument(tb::Json{{"clientInfo", tb::Json::array({
      "3,T_2_2,2,4",                 // conveyor facing 2 at 4 units per second
      "4,T_2_4,,0",                  // drop
      "4,T_6_4,Map/Tile_Ice,1",      // a new model under two characters, restored
      "5,Move_1,4,4,0.5,2,3",        // a waypoint loop
      "3,T_3_2",                     // too few fields
      "x,T_3_2,1,1",                 // no kind
      "4,T_99_1,,0",                 // no such tile
      "5,Move_1,4,4,0.5,2,77",       // no such waypoint: the whole move is skipped
  })}});
  // This tile is named just by the two malformed entries, so its state and rotation show whether
  // either was applied.
  Ground* tile32 = Tile("T_3_2");
  const Quaternion tile32Turn = tile32->transform()->localRotation();
  logic->OnBroadcastCallBack(push);

  EXPECT_EQ(Tile("T_2_2")->_state, Ground::kConveyor);
  EXPECT_LT(Quaternion::Angle(Tile("T_2_2")->transform()->localRotation(), Quaternion::Euler(0, 135, 0)), 0.1f);
  EXPECT_FLOAT_EQ(Tile("T_2_2")->_heroSpeed, 4);
  EXPECT_NE(Tile("T_2_4")->GetComponent<DropAnimation>(), nullptr);
  ASSERT_NE(Tile("T_6_4"), nullptr);
  // The child "b" belongs to the ice model and tells it from the plain tile.
  EXPECT_NE(Tile("T_6_4")->transform()->Find("b"), nullptr) << "the ice model";
  ASSERT_EQ(Tile("T_6_4")->PersonList().size(), 2u);
  EXPECT_EQ(Tile("T_6_4")->PersonList()[1].get(), other);
  // The second event for this tile has an unknown waypoint. It is refused as a whole and must not
  // stop the loop that the first one started.
  EXPECT_EQ(Tile("Move_1")->_state, Ground::kMoveLoop);
  EXPECT_EQ(tile32->_state, Ground::kStill);
  EXPECT_EQ(tile32->transform()->localRotation(), tile32Turn);
  EXPECT_EQ(log.Count("no tile T_99_1"), 1);
  EXPECT_EQ(log.Count("no waypoint M/77"), 1);
  // Long enough for both checks: the mover covers its 10 units at 4 per second, and the dropped
  // tile is past its second of shaking.
  Run(2.5);
  EXPECT_TRUE(Near(Tile("Move_1")->transform()->position(), gm->GetMPos("2"), 0.1f)) << "the first move stands";
  EXPECT_FALSE(Body(Tile("T_2_4"))->isKinematic);
}

TEST_F(ArenaTest, AStepCountsOnTheTileWhoseMapPlaceHoldsThePointWhereverTheTilesAreNow) {
  // T_7_7 lies at (5, 5) and T_8_7 at (7, 5): they meet at x = 6, where recorded positions (in
  // tenths) often fall. A border point belongs to the tile on its +x/+z side; the answer must not
  // depend on where each client's tiles have got to when it asks.
  struct Case {
    // Tiles reach 1 unit to each side of their centre, the lower edge included. T_7_7 covers x
    // from 4 up to but not including 6, so 4.0 and 5.9 are on it and 6.0 is on T_8_7. The point
    // (45, 45) lies outside the map and gives an empty name.
    float x, z;
    const char* tile;
  };
  const Case cases[] = {{5.3f, 5.0f, "T_7_7"}, {6.0f, 5.0f, "T_8_7"}, {5.0f, 6.0f, "T_7_8"}, {4.0f, 5.0f, "T_7_7"},
                        {5.0f, 4.0f, "T_7_7"}, {5.9f, 5.9f, "T_7_7"}, {45.0f, 45.0f, ""}};
  const auto check = [&](const char* when) {
    for (const Case& c : cases) EXPECT_EQ(gm->TileHomeAt(c.x, c.z), c.tile) << c.x << "," << c.z << " " << when;
  };
  check("at home");
  // The tiles are put at the very point that must give no tile. An answer taken from present
  // positions would fail there as well as at their old places.
  for (const char* name : {"T_7_7", "T_8_7"}) Tile(name)->transform()->SetPosition({45, 0, 45});
  // The third tile is removed by a real drop, so the lookup is also tried with a tile that is
  // inactive and parked below the arena.
  gm->ChangeGround("T_7_8", "", Ground::kDropOrRestore, {0, 0});
  ASSERT_TRUE(world->RunUntil([&] { return !Tile("T_7_8")->gameObject()->activeSelf(); }, 5)) << "the tile falls away";
  check("moved away and fallen");
}
