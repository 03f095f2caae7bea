// Robots on the hand-made arena of the character tests: their steering probe, the hunt and the
// flight in ghost rooms, their items, and standing still in whale rooms.
#include <cmath>

#include "character/AI.h"
#include "game/character_fixture.h"

using namespace chartest;
using engine::Vector2;

namespace {

// Robot() and GhostRobot() build on the fixture's Spawn(), and ClearCharacters() empties the same
// room->_personDic, so one test can run several cases in one room.
class RobotTest : public CharacterTest {
 protected:
  /// A robot character driven by this client.
  Person* Robot(const std::string& uid, float x, float z) {
    // The self flag is false, as for another client's character. A plain remote copy relays
    // nothing; the AI handed to SetAI is what makes this client decide and send for it.
    Person* p = Spawn(uid, false, x, z);
    AI* ai = p->gameObject()->AddComponent<AI>();
    p->SetAI(ai);
    return p;
  }
  /// A robot that is the room's ghost and plays as one.
  Person* GhostRobot(const std::string& uid, float x, float z) {
    room->_ghostId = uid;
    Person* ghost = Robot(uid, x, z);
    ghost->_isGhost = true;  // the ghost's looks and revival are the character's business
    // Comes last, when the room's ghost id and the character's flag are both set, so the AI picks
    // its role from current values.
    ghost->GetComponent<AI>()->ResetPersonType();
    return ghost;
  }
  /// Takes every participant away, for the next case of a table.
  void ClearCharacters() {
    for (auto& [uid, info] : room->_personDic) engine::Destroy(info.obj);
    room->_personDic.clear();
    Frames();
  }
  /// The direction (dx, dz) of the first control record `uid` sent that had one.
  Vector2 FirstDirection(const std::string& uid) {
    // Standing records (0, 0) are skipped. With no steering record at all the result is the zero
    // vector, which fails the callers' checks.
    for (const STUCONTROL& c : Controls(uid, 1))
      if (c.dx != 0 || c.dz != 0) return {c.dx, c.dz};
    return {};
  }
};

bool Near(Vector2 a, Vector2 b) { return (a - b).magnitude() < 0.01f; }

}  // namespace

TEST_F(RobotTest, TheSteeringProbeTurnsPastHolesIceAndGlueInItsOrderAndTurnsBackWhenAllFail) {
  // A lone tile of size 1 far from the arena: a robot standing on it finds no floor in any
  // direction it probes.
  Tile("island", 40, 40, 1);
  struct Case {
    const char* what;
    Vector3 from;
    Vector2 direction, expected;
  };
  const float h = std::sqrt(0.5f);
  // A clear way returns the input untouched, length included: (2, 0) stays (2, 0). A turned result
  // has length 1: (1, 1), 1.41 long, turned by -45 gives (1, 0).
  const Case cases[] = {
      {"open ground: the direction itself, not normalised", {0, 0, 0}, {2, 0}, {2, 0}},
      {"ice ahead and at 45 degrees both ways: -90", {4.5f, 0, 0}, {1, 0}, {0, -1}},
      {"glue ahead and at 45 degrees both ways: -90", {-4.5f, 0, 0}, {-1, 0}, {0, 1}},
      {"a hole ahead and at 45 degrees: -45", {0, 0, 4}, {1, 1}, {1, 0}},
      {"a corner: -45", {4, 0, 4}, {h, -h}, {0, -1}},
      {"nothing to stand on anywhere: back", {40, 0, 40}, {1, 0}, {-1, 0}},
  };
  Run(0.1);
  for (const Case& c : cases) {
    const Vector2 got = AI::Steer(c.from, c.direction);
    EXPECT_TRUE(Near(got, c.expected)) << c.what << ": " << got.x << "," << got.y;
  }
  // Fixes the sign used in the table: a positive angle turns +x towards +z, so -90 takes (1, 0) to
  // (0, -1).
  EXPECT_TRUE(Near(AI::Rotate({1, 0}, 90), {0, 1}));
}

TEST_F(RobotTest, TheGhostRobotHuntsTheNearestParticipant) {
  room->_roomType = ERoomType::ghost;
  GhostRobot("1", 0, 0);
  // The two targets lie on different axes, at distances 3 and 4, so the heading alone tells which
  // one was chosen.
  Spawn("20", false, 3, 0);
  Spawn("21", false, 0, -4);
  Run(0.5);
  Vector2 d = FirstDirection("1");
  EXPECT_TRUE(Near(d, {1, 0})) << "toward the nearer one: " << d.x << "," << d.y;
}

TEST_F(RobotTest, ALivingRobotFleesTheGhostWithinFiveUnitsAndWandersBeyond) {
  struct Case {
    float ghostX;
    bool flees;
    const char* robot;
  };
  // Each case has its own robot uid because sent records pile up over the test; with a shared uid
  // FirstDirection would return the first case's direction again.
  for (const Case& c : {Case{4.9f, true, "2"}, Case{5.1f, false, "5"}}) {
    Robot(c.robot, 0, 0);
    Spawn("9", false, c.ghostX, 0);
    // The room's id alone makes this character the one to flee; its own ghost flag stays unset.
    room->_ghostId = "9";
    Run(0.5);
    Vector2 d = FirstDirection(c.robot);
    // Holds for both cases: beyond five units the robot must still move, just not straight away
    // from the ghost.
    EXPECT_NE(d.magnitude(), 0) << c.ghostX;
    EXPECT_EQ(Near(d, {-1, 0}), c.flees) << c.ghostX << ": " << d.x << "," << d.y;
    ClearCharacters();
  }
}

TEST_F(RobotTest, ARobotUsesSlotOneBeforeSlotTwoOncePerPlannedRun) {
  room->_roomType = ERoomType::ghost;
  Person* robot = Robot("3", 0, 0);
  // At (4, 4) the ghost is about 5.66 away, outside the five units that trigger flight, so the
  // robot makes an ordinary wandering run.
  Spawn("9", false, 4, 4);
  room->_ghostId = "9";
  robot->_itemId1 = 3;
  robot->_itemId2 = 5;
  log.Clear();
  Frames();
  EXPECT_EQ(log.Count("AutoUseTool "), 1);
  EXPECT_TRUE(log.Contains("AutoUseTool 1"));
  Frames(3);
  EXPECT_EQ(log.Count("AutoUseTool "), 1) << "the run is still going";
}

TEST_F(RobotTest, ARunIsFifteenDecisionsOneRecordEachAndTheNextRunUsesTheSecondSlot) {
  room->_roomType = ERoomType::ghost;
  Person* robot = Robot("3", 0, 0);
  Spawn("9", false, 4, 4);
  room->_ghostId = "9";
  robot->_itemId1 = 3;
  robot->_itemId2 = 5;
  log.Clear();
  Frames();
  ASSERT_TRUE(log.Contains("AutoUseTool 1"));
  // Each decision is sent in the step after it is made and the next is made in the step after
  // that: a run of 15 takes 30 steps.
  size_t steps = 0;
  // The first use fell in the Frames() above, so the count starts with the first run. The bound of
  // 100 turns a missing second use into a failed check instead of an endless loop.
  while (!log.Contains("AutoUseTool 2") && steps < 100) {
    Steps(1);
    ++steps;
  }
  EXPECT_EQ(steps, 30u);
  // Exactly 15: the second run has been planned by now, but its first decision goes out a step
  // later.
  EXPECT_EQ(Controls("3", 15).size(), 15u) << "one record per decision";
  EXPECT_EQ(robot->_itemId1, -1);
  EXPECT_EQ(robot->_itemId2, -1) << "the second run used the second slot";
}

TEST_F(RobotTest, TheGhostRobotHuntsTheNearestLivingParticipantAndPassesOverOneThatIsOut) {
  struct Case {
    bool nearestOut;
    Vector2 heading;
    const char* ghost;
  };
  for (const Case& c : {Case{false, {1, 0}, "1"}, Case{true, {0, -1}, "2"}}) {
    SCOPED_TRACE(c.nearestOut ? "the nearest is out" : "the nearest is in play");
    room->_roomType = ERoomType::ghost;
    Person* near = Spawn("20", false, 3, 0);
    Spawn("21", false, 0, -4);
    // Taken out before the ghost robot exists, so its very first decision already has to pass over
    // this one and head for (0, -4).
    if (c.nearestOut) near->SetDead(0, {});
    GhostRobot(c.ghost, 0, 0);
    Run(0.5);
    Vector2 d = FirstDirection(c.ghost);
    EXPECT_TRUE(Near(d, c.heading)) << d.x << "," << d.y;
    ClearCharacters();
  }
}

TEST_F(RobotTest, ALockedRobotSendsNoDirectionUntilItIsFree) {
  room->_roomType = ERoomType::ghost;
  Person* robot = Robot("6", 0, 0);
  Spawn("9", false, 3, 0);
  room->_ghostId = "9";
  robot->_lockControl = true;
  Run(1);
  // No record at all may go out while locked, not even a standing one, although the ghost is only
  // 3 units away.
  EXPECT_TRUE(Controls("6").empty());
  robot->_lockControl = false;
  Run(0.5);
  EXPECT_NE(FirstDirection("6").magnitude(), 0) << "free, it flees";
}

TEST_F(RobotTest, RobotsStandStillInWhaleRooms) {
  room->_roomType = ERoomType::whale;
  Person* robot = Robot("4", 1, 1);
  Spawn("9", false, 2, 1);
  room->_ghostId = "9";  // a ghost would make a living robot flee: not here
  const Vector3 start = Flat(robot);
  Run(2);
  EXPECT_LT((Flat(robot) - start).magnitude(), 0.01f);
  // Records are allowed here as long as they carry no direction.
  for (const STUCONTROL& c : Controls("4")) EXPECT_TRUE(c.dx == 0 && c.dz == 0);
}

TEST_F(RobotTest, ARobotOutOfTheMatchTellsTheOtherClientsAndTellsThemAgainWhenItIsBack) {
  struct Case {
    const char* name;
    std::string uid;
    int state;
    float z;  // the floor ends at z 5
  };
  for (const Case& c : {Case{"leaving the arena", "5", 0, 8}, Case{"blown away", "6", 2, 0}}) {
    SCOPED_TRACE(c.name);
    Person* robot = Robot(c.uid, 0, c.z);
    if (c.state == 2) robot->SetDead(2, {1, 0, 0});
    world->RunUntil([&] { return robot->_dead; }, 1);
    ASSERT_TRUE(robot->_dead);
    // Stops as soon as the robot is back, so its position can still be compared with the point in
    // the revival record.
    world->RunUntil([&] { return !robot->_dead; }, 4);
    std::vector<std::string> deaths = Relayed(c.uid, 'd', 2);
    ASSERT_EQ(deaths.size(), 2u);
    STUDEAD out(deaths[0]), back(deaths[1]);
    EXPECT_EQ(out.state, c.state);
    // rx and rz have two meanings: the direction of the throw in a record of state 2, the place of
    // revival in one of state 1.
    EXPECT_EQ(out.rx, c.state == 2 ? 1 : 0) << "the direction it is thrown in";
    EXPECT_EQ(back.state, 1);
    EXPECT_NEAR(back.rz, robot->transform()->position().z, 0.05f);
  }
}
