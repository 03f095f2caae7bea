// Rules of characters a player feels, each as a table of cases: what refuses control, turning,
// the skill poses, the protected state, being taken out once, the robot's decisions between
// sends, the lift of a drop, the speed cap and the leader's effect.
#include <algorithm>
#include <cmath>

#include "arena/Grass.h"
#include "character/Setting.h"
#include "engine/Camera.h"
#include "engine/Template.h"
#include "game/character_fixture.h"
#include "items/StopPerson.h"
#include "match/hud/FightUI.h"
#include "match/ToolManager.h"
#include "ui/RankingList.h"

namespace chartest {
namespace {

int Layer(const char* name) { return engine::LayerMask::NameToLayer(name); }

/// Records `uid` sent with a direction.
size_t Steering(const std::vector<STUCONTROL>& records) {
  // Adds the truth value of each test, so records that only report standing still count as 0.
  size_t n = 0;
  for (const STUCONTROL& c : records) n += c.dx != 0 || c.dz != 0;
  return n;
}

/// Yaw in degrees, 0 to 360.
float Yaw(const Person* p) {
  // fmod keeps the sign of its first argument: -90 stays -90 and is lifted to 270 below, while 370
  // becomes 10.
  float y = std::fmod(p->transform()->eulerAngles().y, 360.0f);
  return y < 0 ? y + 360 : y;
}

TEST_F(CharacterTest, AFrozenOrTrappedCharacterNeitherSteersNorSendsEvenWithTheKnobHeld) {
  struct Case {
    const char* name;
    bool heldBefore;                 // the knob was already held when it began
    // At z 6 there is no floor. An ordinary local character is taken out a little over 0.2 s after
    // losing the ground, so _dead staying false shows that a frozen one skips that check.
    float z;                         // where it stands (the floor ends at z 5)
    std::function<void(Person*)> begin;
  };
  const std::vector<Case> cases = {
      {"frozen", false, 0, [](Person* p) { p->Freeze(1); }},
      {"frozen off the floor: no ground check either", false, 6, [](Person* p) { p->Freeze(1); }},
      {"trapped", false, 0, [](Person* p) { StopPerson::Hold(p->gameObject(), 5, 0, nullptr); }},
      {"trapped while held", true, 0, [](Person* p) { StopPerson::Hold(p->gameObject(), 5, 0, nullptr); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh uid per case, 30 to 33, keeps the records of earlier cases out of Controls().
    const std::string uid = "3" + std::to_string(n++);
    Person* me = Spawn(uid, true, 0, c.z);
    if (c.heldBefore) {
      // Gets the character running first, so that at least one steering record exists before the
      // trap closes; the count below waits for it.
      me->SetSelfControl(1, 0);
      Steps(5);
    }
    c.begin(me);
    // Records sent up to here are legitimate. Only those after this index are held against the
    // character.
    const size_t before = Controls(uid, c.heldBefore ? 1 : 0).size();
    const Vector3 at = Flat(me);
    for (int frame = 0; frame < 25; ++frame) {
      me->SetSelfControl(1, 0);  // the knob, once per frame
      Frames();
    }
    std::vector<STUCONTROL> sent = Controls(uid);
    // The slice starts at the old count. The min keeps the iterator inside the vector should the
    // second fetch return fewer records.
    EXPECT_EQ(Steering({sent.begin() + static_cast<long>(std::min(before, sent.size())), sent.end()}), 0u);
    // A free character covers 0.1 units per step, so even one step of movement would break this
    // limit.
    EXPECT_LT(Vector3::Distance(Flat(me), at), 0.01f);
    EXPECT_FALSE(me->_dead);
    engine::Destroy(me->gameObject());
    Frames(2);
  }
}

TEST_F(CharacterTest, ACharacterTurnsAFifthOfTheWayPerStepTowardsItsDirectionAndSendsItsHeading) {
  struct Case {
    float x, y;     // knob direction: world x and z
    float heading;  // yaw it comes to, degrees
  };
  // Yaw 0 looks along +z and 90 along +x, so the knob (0.7071, -0.7071), halfway between +x and
  // -z, gives 135.
  for (Case c : {Case{1, 0, 90}, Case{0, 1, 0}, Case{-1, 0, 270}, Case{0.7071f, -0.7071f, 135}}) {
    SCOPED_TRACE(c.heading);
    const std::string uid = "4" + std::to_string(static_cast<int>(c.heading));
    Person* me = Spawn(uid, true, 0, 0);
    ASSERT_NEAR(Yaw(me), 180, 0.01);  // characters start facing the camera
    me->SetSelfControl(c.x, c.y);
    Steps(1);
    // The first step sends, then moves by that record: the rotation goes a fifth of the way.
    float left = std::fabs(std::remainder(c.heading - Yaw(me), 360.0f));
    // remainder() brings the difference into -180 to 180, the shorter way round. For heading 90
    // the whole turn is 90 and 72 is left after one step; for heading 0 it is 180 and 144 is left.
    float whole = std::fabs(std::remainder(c.heading - 180.0f, 360.0f));
    EXPECT_NEAR(left, whole * 0.8f, 0.5f);
    // With the first step this makes 31 turns. Even the half turn is then down to 180 * 0.8^31,
    // about 0.18 degrees, inside the half degree allowed below.
    for (int i = 0; i < 30; ++i) {
      me->SetSelfControl(c.x, c.y);
      Steps(1);
    }
    EXPECT_NEAR(std::fabs(std::remainder(c.heading - Yaw(me), 360.0f)), 0, 0.5f);
    std::vector<STUCONTROL> sent = Controls(uid, 31);
    // The knob is pushed before each step and each step sends: one record from the first step and
    // 30 from the loop.
    ASSERT_EQ(sent.size(), 31u);
    EXPECT_NEAR(std::fabs(std::remainder(c.heading - static_cast<float>(sent.back().r), 360.0f)), 0, 1.01f)
        << "the record carries the heading";
    engine::Destroy(me->gameObject());
    Frames(2);
  }
}

TEST_F(CharacterTest, ASkillPoseLastsSixTenthsOfASecondThenTheCharacterStandsOrRunsAgain) {
  struct Case {
    bool running;
    int pose, after;
  };
  // Poses 2 and 3 are the skill while standing and while running; 0 and 1 are plain standing and
  // running, to which the character returns.
  for (Case c : {Case{false, 2, 0}, Case{true, 3, 1}}) {
    SCOPED_TRACE(c.running ? "running" : "standing");
    Person* me = Spawn(kSelf, true, 0, 0);
    if (c.running) me->SetSelfControl(0, 1);
    Steps(1);
    me->AnimalSkill();
    EXPECT_EQ(me->AnimState(), c.pose);
    if (c.running) {
      me->SetSelfControl(0, 1);  // running on does not end the pose
      EXPECT_EQ(me->AnimState(), c.pose);
    }
    // The two runs bracket the end of the pose: still on after 0.55 s, over after 0.65 s.
    Run(0.55);
    EXPECT_EQ(me->AnimState(), c.pose);
    Run(0.1);
    EXPECT_EQ(me->AnimState(), c.after);
    engine::Destroy(me->gameObject());
    Frames(2);
  }
}

TEST_F(CharacterTest, AProtectedCharacterIsOnLayerNullLockedAndAGhostsTouchPassesOverIt) {
  Person* ghost = Spawn(kSelf, true, 0, 0);
  room->_ghostId = kSelf;
  ghost->SetGhost(true);
  // Becoming the ghost takes the local player out for 3 s and protects it for one more; until then
  // its touches would prove nothing.
  Run(4.1);
  ASSERT_FALSE(ghost->_dead);
  struct Case {
    bool isProtected;
    size_t touches;  // time records the ghost sends
  };
  for (Case c : {Case{true, 0}, Case{false, 1}}) {
    SCOPED_TRACE(c.isProtected ? "protected" : "normal");
    Person* other = Spawn("20", false, 3, 0);
    if (c.isProtected) other->SetPersonState(1);
    EXPECT_EQ(other->gameObject()->layer, Layer(c.isProtected ? "NULL" : "PERSON"));
    EXPECT_EQ(other->_lockControl, c.isProtected);
    // Records of earlier touches stay in the list, so each case counts only what is added to it.
    const size_t before = Relayed(kSelf, 't').size();
    // The touch is delivered by hand instead of by a collision, so the character's own check has
    // to refuse a protected target, not the physics layers.
    ghost->TriggerEnter(other->gameObject());
    EXPECT_EQ(Relayed(kSelf, 't', before + c.touches).size() - before, c.touches);
    // Ends the touch before its target is destroyed, so the next case starts with a ghost that
    // holds nobody.
    ghost->TriggerExit(other->gameObject());
    if (c.isProtected) {
      other->SetPersonState(0);
      EXPECT_EQ(other->gameObject()->layer, Layer("PERSON"));
      EXPECT_FALSE(other->_lockControl);
    }
    engine::Destroy(other->gameObject());
    Frames(2);
  }
}

TEST_F(CharacterTest, BeingTakenOutTwiceSendsOneDeathAndDropsTheGoldOnce) {
  GoldScatterScene();
  for (int state : {0, 2}) {
    SCOPED_TRACE(state);
    const std::string uid = "5" + std::to_string(state);
    Person* me = Spawn(uid, true, 0, 0);
    RankingList::AddPlayer(uid, 0, 101, "Me");
    // Half of 120 is 60, which makes two whole heaps. The player has to be in the ranking before
    // its gold can be set.
    RankingList::Instance()->SetPlayerInfo(uid, 120);  // two heaps of 30
    me->SetDead(state, {0, 0, 1});
    // The second blow lands while the character is already out, which is the case under test.
    me->SetDead(state, {0, 0, 1});
    // Each heap is a request of its own and gets its answer here; only then can NoRequest show
    // that no third one was made.
    for (int heap = 0; heap < 2; ++heap) Respond(Expect("room.roomHandler.pickDownGold"), {{"code", 200}});
    EXPECT_TRUE(NoRequest("room.roomHandler.pickDownGold")) << "the gold drops once";
    EXPECT_EQ(Relayed(uid, 'm', 2).size(), 2u);
    EXPECT_EQ(Relayed(uid, 'd', 1).size(), 1u);
    EXPECT_EQ(me->LIFELOSTNUM(), 2) << "each blow counts; the second sends and drops nothing";
    engine::Destroy(me->gameObject());
    Frames(2);
  }
}

TEST_F(CharacterTest, ARobotsCallbackRunsInTheStepsBetweenTwoSendsOnly) {
  Person* me = Spawn(kSelf, true, 0, 0);
  int calls = 0;
  // At 0.02 s per step the 0.16 s between sends are 8 steps, so steps 1 and 9 send and steps 2 to
  // 8 call back.
  me->SetAISelfControl(1, 0, [&] { ++calls; });
  Steps(9);  // sends in the first step and again 0.16 s later; the seven steps between decide
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(Controls(kSelf, 2).size(), 2u);
}

TEST_F(CharacterTest, ACharacterDroppingOffTheArenaRisesForThirtyStepsThenFalls) {
  // The lift: 0.28 - 0.009333 k in step k up to 29; none in step 30; then down by 0.009333 (k - 30).
  auto height = [](int steps) {
    double y = 0;
    // Sums the lift step by step: about 2.287 after 10 steps, a top of 4.06 after 29 and still
    // after 30, then 4.06 - 0.513 = 3.547 after 40.
    for (int k = 1; k <= steps; ++k) y += k <= 29 ? 0.28 - 0.009333333 * k : k >= 31 ? -0.009333333 * (k - 30) : 0;
    return y;
  };
  struct Case {
    const char* name;
    bool self;
  };
  for (Case c : {Case{"the local player", true}, Case{"another client's copy", false}}) {
    SCOPED_TRACE(c.name);
    Person* p = Spawn(c.self ? kSelf : "20", c.self, 0, 0);
    p->SetDead(0, {});
    for (int steps : {10, 29, 30, 40}) {
      // The loop names totals, but Steps() advances by a difference: 10, then 19, 1 and 10 steps.
      Steps(static_cast<size_t>(steps - (steps == 10 ? 0 : steps == 29 ? 10 : steps == 30 ? 29 : 30)));
      EXPECT_NEAR(p->transform()->position().y, height(steps), 1e-3) << steps;
    }
    EXPECT_FLOAT_EQ(p->_ani->speed, 1);
    engine::Destroy(p->gameObject());
    Frames(2);
  }
}

TEST_F(CharacterTest, OneStepsDisplacementIsCappedAtTheCharactersSpeed) {
  struct Case {
    float outSpeed, cap, perStep;
  };
  // The first case stays below the cap and moves the usual 0.1 per step. The others ask for more
  // and get exactly the cap, whether that is MAX_SPEED, 1 or 0.3.
  for (Case c : {Case{0, Setting::MAX_SPEED, 0.1f}, Case{50, Setting::MAX_SPEED, Setting::MAX_SPEED}, Case{50, 1, 1},
                 Case{5, 0.3f, 0.3f}}) {
    SCOPED_TRACE(std::to_string(c.outSpeed) + " capped at " + std::to_string(c.cap));
    Person* me = Spawn(kSelf, true, -40, 0);
    // A fast step would leave the ordinary arena; this large tile keeps floor under the character
    // for both steps.
    Tile("wide", -40, 0, 400);
    me->OUTSPEED(c.outSpeed);
    me->_currentSpeed = c.cap;
    me->SetSelfControl(1, 0);
    Steps(1);
    // Only the second step is measured, so the one in which the character starts moving does not
    // blur the result.
    const float x0 = me->transform()->position().x;
    me->SetSelfControl(1, 0);
    Steps(1);
    EXPECT_NEAR(me->transform()->position().x - x0, c.perStep, 1e-4);
    engine::Destroy(me->gameObject());
    Frames(2);
  }
}

TEST_F(CharacterTest, TheLeaderEffectShowsOnlyOnTheCharacterFirstInTheRankingWithGold) {
  engine::GameObject* hud = engine::Instantiate(*engine::Resources::LoadTemplate("DynamicLoad/UI_2.0/FightUI"));
  // The list is switched on and given a frame before players are added, because the effect follows
  // the ranking.
  hud->transform()->Find("Ranking List")->gameObject()->SetActive(true);
  Frames();
  for (const char* uid : {kSelf, "20", "21"}) RankingList::AddPlayer(uid, 0, 101, uid);
  Person* me = Spawn(kSelf, true, 0, 0);
  Person* a = Spawn("20", false, 2, 0);
  Person* b = Spawn("21", false, -2, 0);
  // Lets two steps pass for the effect to follow the ranking, then joins the uids that show it.
  // Two leaders at once would give a string such as "20 21 " and fail the comparison.
  auto leaders = [&] {
    Steps(2);
    std::string out;
    // _oneEff can still be null on a character that has not led yet, hence the test before
    // activeSelf().
    for (Person* p : {me, a, b})
      if (p->_oneEff && p->_oneEff->activeSelf()) out += p->UID() + " ";
    return out;
  };
  EXPECT_EQ(leaders(), "") << "nobody has gold yet";
  RankingList::Instance()->SetPlayerInfo("20", 10);
  EXPECT_EQ(leaders(), "20 ");
  RankingList::Instance()->SetPlayerInfo("21", 30);
  EXPECT_EQ(leaders(), "21 ");
  RankingList::Instance()->SetPlayerInfo(kSelf, 40);
  EXPECT_EQ(leaders(), std::string(kSelf) + " ");
}

TEST_F(CharacterTest, GrassTellsTheOtherClientsWhenTheLocalPlayerEntersAndLeavesIt) {
  engine::GameObject* patch = engine::GameObject::Create("Grass_7");
  patch->transform()->SetPosition({3, 0, 0});
  auto* volume = patch->AddComponent<engine::BoxCollider>();
  volume->isTrigger = true;
  // Two units wide around x 3, the trigger spans x 2 to 4: the stop at x 3 below is inside it and
  // the one at x 0 outside.
  volume->size = {2, 2, 2};
  patch->AddComponent<Grass>();
  struct Case {
    const char* uid;
    bool self;
    std::vector<float> sent;  // param1 of the grass records: 1 in, 0 out
  };
  for (const Case& c : {Case{"61", false, {}}, Case{kSelf, true, {1, 0}}}) {
    SCOPED_TRACE(c.uid);
    Person* p = Spawn(c.uid, c.self, 0, 0);
    for (float x : {3.f, 0.f}) {
      p->transform()->SetPosition({x, 0, 0});
      // The move is a jump, so the physics needs steps afterwards to notice that the trigger was
      // entered or left.
      Steps(2);
    }
    std::vector<float> got;
    for (const std::string& text : Relayed(c.uid, 'f', c.sent.size())) {
      STUBUFF record(text);
      EXPECT_EQ(record.bufftype, static_cast<int>(STUBUFFENUM::GrassHide));
      // The record names the patch by its object name, which is how other clients can tell which
      // grass is meant.
      EXPECT_EQ(record.param5, "Grass_7");
      got.push_back(record.param1);
    }
    EXPECT_EQ(got, c.sent);
  }
}

TEST_F(CharacterTest, TheLocalPlayerBlownAwayFliesToTheCameraAndShakesItWhileOthersFlyTheirArc) {
  engine::GameObject* cam = engine::GameObject::Create("Main Camera");
  // The camera is tagged and complete before the HUD is created, and the assertion on CAMERA()
  // makes sure that the HUD took this one.
  cam->tag = "MainCamera";
  cam->AddComponent<engine::Camera>();
  cam->transform()->SetPosition({0, 12, -14});
  // The point the flight aims at. With the camera unturned it lies at (0, 12, -12), about 16.97
  // from where the characters start.
  engine::GameObject* target = engine::GameObject::Create("p", cam->transform());
  target->transform()->SetLocalPosition({0, 0, 2});
  engine::Instantiate(*engine::Resources::LoadTemplate("DynamicLoad/UI_2.0/FightUI"));
  Frames();
  FightUI* hud = FightUI::Instance();
  ASSERT_NE(hud, nullptr);
  ASSERT_EQ(hud->CAMERA(), cam->GetComponent<engine::Camera>());
  struct Case {
    const char* uid;
    bool self;
  };
  for (Case c : {Case{kSelf, true}, Case{"20", false}}) {
    SCOPED_TRACE(c.uid);
    Person* p = Spawn(c.uid, c.self, 0, 0);
    p->SetDead(2, {1, 0, 0});
    int steps = 0;
    float longest = 0;
    // State 6 marks arrival at the camera. A remote copy does not reach it and uses up all 60
    // steps, long enough for its whole arc.
    while (steps < 60 && p->AnimState() != 6) {
      const Vector3 before = p->transform()->position();
      Steps(1);
      ++steps;
      longest = std::max(longest, Vector3::Distance(before, p->transform()->position()));
    }
    if (!c.self) {
      EXPECT_EQ(p->AnimState(), 4) << "only the local player flies to the camera";
      EXPECT_LT(p->transform()->position().y, 2.01f) << "the arc";
      EXPECT_NEAR(p->transform()->position().z, 0, 0.01f) << "along its direction, not towards the camera";
      engine::Destroy(p->gameObject());
      Frames(2);
      continue;
    }
    ASSERT_EQ(p->AnimState(), 6) << "it reached the camera";
    const float away = Vector3::Distance(Vector3{0, 0, 0}, target->transform()->position());
    EXPECT_LE(longest, 100 * 0.02f + 1e-3f) << "at most 100 units a second";
    // Arrival counts from a squared distance below 10, about 3.16 units. At 2 units per step the
    // way takes (16.97 - 3.16) / 2, so at least 6 steps.
    EXPECT_GE(steps, static_cast<int>((away - std::sqrt(10.f)) / 2)) << "it flew, it did not jump there";
    EXPECT_LT((p->transform()->position() - target->transform()->position()).sqrMagnitude(), 10);
    // Checked right at arrival, so the shake seen after the next steps comes from the fall and not
    // from the flight.
    EXPECT_FALSE(hud->_jump);
    Steps(5);  // two frames of its fall per step: the tenth shakes the camera
    EXPECT_TRUE(hud->_jump);
    engine::Destroy(p->gameObject());
    Frames(2);
  }
}

}  // namespace
}  // namespace chartest
