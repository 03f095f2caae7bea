// Control of characters: what the local player sends and when, how remote characters replay
// what they receive, the joystick's 16 directions and the speed factors of movement.
#include <cmath>

#include "character/ControlManager.h"
#include "character/JoyStick.h"
#include "character/Setting.h"
#include "engine/Application.h"
#include "game/character_fixture.h"

namespace chartest {
namespace {

/// The records were made at these game-clock times (the record keeps milliseconds).
void ExpectTimes(const std::vector<STUCONTROL>& records, const std::vector<double>& times) {
  ASSERT_EQ(records.size(), times.size());
  for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(records[i].time, times[i], 1e-3) << i;
}

TEST_F(CharacterTest, AHeldKnobSendsInTheFirstStepOfEveryFrameAndReleaseSendsOneStopRecord) {
  engine::Application::SetTargetFrameRate(Logic::kFrameRate);  // some frames hold two steps
  Person* me = Spawn(kSelf, true, 0, 0);
  engine::GameObject::Create("Controls")->AddComponent<ControlManager>();
  engine::GameObject::Create("Knob")->AddComponent<JoyStick>();
  Frames(2);
  EXPECT_TRUE(Controls(kSelf).empty()) << "nothing held, nothing sent";

  // The keyboard's stick holds the knob to the right for half a second.
  engine::EventSystem::current().PostKeyboardAxis({1, 0});
  size_t pressed = probe->firstOfFrame.size();
  Run(0.5);
  engine::EventSystem::current().PostKeyboardAxis({0, 0});
  size_t released = probe->firstOfFrame.size();
  Run(0.5);
  // The knob is read after the steps of each frame, so the first step of every later frame
  // sends, up to the frame in which the release is read.
  std::vector<double> expected(probe->firstOfFrame.begin() + static_cast<long>(pressed) + 1,
                               probe->firstOfFrame.begin() + static_cast<long>(released) + 1);
  size_t held = expected.size();

  std::vector<STUCONTROL> sent = Controls(kSelf, held + 1);
  ASSERT_EQ(sent.size(), held + 1);
  ExpectTimes({sent.begin(), sent.end() - 1}, expected);
  for (size_t i = 0; i < held; ++i) {
    EXPECT_FLOAT_EQ(sent[i].dx, 1) << i;
    EXPECT_EQ(sent[i].dz, 0) << i;
    EXPECT_EQ(sent[i].state, 1) << i;
  }
  const STUCONTROL& stop = sent.back();
  EXPECT_EQ(stop.dx, 0);
  EXPECT_EQ(stop.dz, 0);
  EXPECT_EQ(stop.state, 0);
  EXPECT_NEAR(stop.time - sent[held - 1].time, 0.16, 1e-3) << "the first step 0.15 s after the last send";
  EXPECT_GT(probe->steps.size() - probe->firstOfFrame.size(), 0u) << "frames with two steps were met";
  EXPECT_NEAR(stop.px, me->transform()->position().x, 0.05);
  EXPECT_GT(me->transform()->position().x, 1.0f) << "moved while held";
}

TEST_F(CharacterTest, ADirectionGivenOnceIsSentAtOnceThenEveryFifteenHundredthsAndStopsOnce) {
  Person* me = Spawn(kSelf, true, 0, 0);
  Frames(2);
  size_t before = probe->steps.size();
  me->SetSelfControl(0, 1);
  Steps(1);
  double first = probe->steps[before];
  Steps(24);
  me->SetSelfCancelControl();
  Steps(20);

  std::vector<STUCONTROL> sent = Controls(kSelf, 5);
  ASSERT_EQ(sent.size(), 5u);
  // Sent in the very next step, then every 8 steps (0.16 s, the first at or past 0.15 s).
  ExpectTimes(sent, {first, first + 0.16, first + 0.32, first + 0.48, first + 0.64});
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(sent[static_cast<size_t>(i)].dz, 1);
  EXPECT_EQ(sent[4].dz, 0) << "one stop record after the release";
  // Until the stop the character kept moving by its last record: 0.1 units per step.
  EXPECT_NEAR(me->transform()->position().z, 0.1f * 32, 0.01f);
}

TEST_F(CharacterTest, ReversedControlsSendAndMoveTheOppositeWay) {
  Person* me = Spawn(kSelf, true, 0, 0);
  me->REVERSE(true);
  me->SetSelfControl(1, 1);
  Steps(10);
  std::vector<STUCONTROL> sent = Controls(kSelf, 1);
  ASSERT_FALSE(sent.empty());
  EXPECT_NEAR(sent[0].dx, -0.7f, 1e-6);
  EXPECT_NEAR(sent[0].dz, -0.7f, 1e-6);
  EXPECT_LT(me->transform()->position().x, -0.5f);
  EXPECT_LT(me->transform()->position().z, -0.5f);
}

TEST_F(CharacterTest, ControlIsRefusedWhileOutLockedOrHeld) {
  Person* me = Spawn(kSelf, true, 0, 0);
  me->_lockControl = true;
  me->SetSelfControl(1, 0);
  EXPECT_FALSE(me->_addForce);
  me->_lockControl = false;
  me->_dead = true;
  me->SetSelfControl(1, 0);
  EXPECT_FALSE(me->_addForce);
  me->_dead = false;
  me->SetSelfControl(1, 0);
  EXPECT_TRUE(me->_addForce);
}

TEST_F(CharacterTest, ARemoteCharacterReplaysOneRecordPerStepOldestFirstAndDropsStaleOnes) {
  Person* other = Spawn("20", false, 0, 0);
  Frames(2);
  // Arriving at once: 1.0, an equal time, an older one, then 2.0 and 3.0.
  for (const char* text : {"c|1|||||2|90|1", "c|1|||||9|90|1", "c|1|||||9|90|.5", "c|3||||.5||180|2",
                           "c|0||||||270|3"})
    other->SetOtherControl(text);
  ASSERT_EQ(other->_otherControlQueue.size(), 3u);

  Steps(1);
  // 2 units away: snapped onto (0, 0, 2).
  EXPECT_NEAR(Vector3::Distance(Flat(other), {0, 0, 2}), 0, 1e-4);
  EXPECT_NEAR(other->transform()->eulerAngles().y, 90, 0.01);
  EXPECT_EQ(other->_sc->GetState(), 1);
  Steps(1);
  // From (0, 2) to (0.5, 0): snapped (more than 1 unit away), state and heading taken.
  EXPECT_NEAR(Vector3::Distance(Flat(other), {0.5f, 0, 0}), 0, 1e-4);
  EXPECT_NEAR(other->transform()->eulerAngles().y, 180, 0.01);
  EXPECT_EQ(other->_sc->GetState(), 3);
  EXPECT_EQ(other->_otherControlQueue.size(), 1u);
  Steps(1);
  EXPECT_TRUE(other->_otherControlQueue.empty());
  EXPECT_EQ(other->_sc->GetState(), 0);
  EXPECT_TRUE(other->_doCurrent);
  // Without new records the last one stays in force for 0.15 s.
  Steps(7);
  EXPECT_TRUE(other->_doCurrent);
  Steps(1);
  EXPECT_FALSE(other->_doCurrent);
  EXPECT_FLOAT_EQ(other->_currentContol.time, 3);
  EXPECT_TRUE(Controls("20").empty()) << "a remote character sends nothing";
}

TEST_F(CharacterTest, ABreakingTileCountsTheStepsTheControlRecordsMakeOntoItOnEveryClient) {
  // A breaking tile north of the floor, from z 5 to z 15.
  engine::GameObject* tileObject = Tile("TG_5", 0, 10, 10);
  Ground* tile = tileObject->AddComponent<Ground>();
  ASSERT_TRUE(GroundManager::Instance()->AddTile(tileObject->transform()));
  ASSERT_EQ(tile->_times, 5);

  // The local player walks onto it: one step, however many records it sends from there.
  Person* me = Spawn(kSelf, true, 0, 3);
  me->SetSelfControl(0, 1);
  Run(1);
  me->SetSelfCancelControl();
  EXPECT_GT(me->transform()->position().z, 6);
  EXPECT_GT(Controls(kSelf, 4).size(), 3u);
  EXPECT_EQ(tile->_times, 4);

  // Another client's character steps where its records put it: onto the tile, along it, off and
  // on again; a stale record is no step.
  Person* other = Spawn("20", false, 2, 0);
  for (auto [z, time] : {std::pair{4.9f, 50.f}, {5.1f, 51.f}, {6.f, 52.f}, {4.f, 51.5f}, {4.f, 53.f}, {7.f, 54.f}})
    other->SetOtherControl(STUCONTROL(1, 0, 1, 0, 2, z, 0, time).GetString());
  EXPECT_EQ(tile->_times, 2);
  Steps(8);
  // Its own path between records does not count: only where the records put it.
  other->transform()->SetPosition({2, 0, 4});
  Steps(2);
  other->transform()->SetPosition({2, 0, 8});
  Steps(2);
  EXPECT_EQ(tile->_times, 2);
  // The records count even while this client's copy is out: the sender counted them.
  other->SetDead(0, {});
  for (auto [z, time] : {std::pair{4.f, 55.f}, {8.f, 56.f}}) other->SetOtherControl(STUCONTROL(1, 0, 1, 0, 2, z, 0, time).GetString());
  EXPECT_EQ(tile->_times, 1);
}

namespace {
/// Places its character a little further on in every physics step, after the character's own
/// step has sent its held direction, as a blow does.
class Shover : public engine::Component {
 public:
  void FixedUpdate() override {
    Person* p = GetComponent<Person>();
    const Vector3 at = transform()->position();
    if (p) p->SetMovePos(at.x, at.y, at.z + 0.1f);
  }
  static void Reflect(engine::TypeBuilder<Shover>&) {}
};
TB_REGISTER_COMPONENT(Shover)
}  // namespace

TEST_F(CharacterTest, TwoRecordsSentInOnePhysicsStepBothReachTheOtherClients) {
  Person* me = Spawn(kSelf, true, 0, 0);
  Person* copy = Spawn("20", false, 0, 0);  // how another client takes the records
  me->SetSelfControl(1, 0);
  Steps(1);
  Shover* shover = me->gameObject()->AddComponent<Shover>();
  for (int i = 0; i < 5; ++i) {
    me->SetSelfControl(1, 0);
    Steps(1);
  }
  engine::Destroy(shover);
  std::vector<std::string> sent = Relayed(kSelf, 'c', 11);
  ASSERT_EQ(sent.size(), 11u) << "the held direction in each step, and the placing in five";
  size_t taken = 0;
  for (const std::string& text : sent) {
    const size_t before = copy->_otherControlQueue.size();
    copy->SetOtherControl(text);
    taken += copy->_otherControlQueue.size() > before;
  }
  EXPECT_EQ(taken, sent.size()) << "none is dropped as not newer";
  for (size_t i = 1; i < sent.size(); i += 2)
    EXPECT_NEAR(STUCONTROL(sent[i + 1]).time - STUCONTROL(sent[i]).time, 0.001f, 1e-4f)
        << "the second record of a step goes out a millisecond on";
}

TEST_F(CharacterTest, ANearRecordMovesTheFractionOfItsDistance) {
  struct Case {
    float offset;    // distance from the character to the reported position
    float expected;  // distance moved
  };
  for (Case c : {Case{0.5f, 0.25f}, Case{0.8f, 0.64f}, Case{2, 2}, Case{1, 1}}) {
    SCOPED_TRACE(c.offset);
    Person* other = Spawn("20", false, 0, 0);
    other->_lastTime = 0;
    other->SetOtherControl(STUCONTROL(0, 0, 0, 0, c.offset, 0, 0, 1).GetString());
    Steps(1);
    EXPECT_NEAR(other->transform()->position().x, c.expected, 1e-4);
    engine::Destroy(other->gameObject());
    Frames();
  }
}

TEST_F(CharacterTest, BadControlRecordsAreReadWithZerosOrDroppedWithoutACrash) {
  Person* other = Spawn("20", false, 3, 3);
  struct Case {
    const char* text;
    bool queued;
  };
  for (Case c : {Case{"c|zz|1|1||2|2|x|1.5", true},   // bad numbers read as 0, time 1.5 is newer
                 Case{"c|1|1|1", false},              // wrong field count: all zero, time 0 is stale
                 Case{"c|1|1|1||2|2|0|1.2", false},   // out of order
                 Case{"", false},
                 Case{"c|1|nan|inf||1e40|2|0|4", true}}) {
    SCOPED_TRACE(c.text);
    size_t before = other->_otherControlQueue.size();
    other->SetOtherControl(c.text);
    EXPECT_EQ(other->_otherControlQueue.size(), before + (c.queued ? 1 : 0));
  }
  EXPECT_EQ(other->_otherControlQueue.front().state, 0);
  EXPECT_EQ(other->_otherControlQueue.front().r, 0);
  Steps(4);
  Vector3 p = other->transform()->position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
  EXPECT_TRUE(other->_otherControlQueue.empty());
}

TEST_F(CharacterTest, TheLocalPlayersOwnRecordsAreQueuedWhateverTheirTime) {
  Person* me = Spawn(kSelf, true, 0, 0);
  me->SetOtherControl("c|1|1||||1||0|5");
  me->SetOtherControl("c|1|1||||1||0|5");
  me->SetOtherControl("c|1|1||||1||0|1");
  EXPECT_EQ(me->_otherControlQueue.size(), 3u);
}

TEST(ControlManagerTest, TheStickSnapsToSixteenDirections) {
  struct Case {
    float degrees;  // clockwise from up
    engine::Vector2 expected;
  };
  const Case cases[] = {
      {0, {0, 1}},          {11, {0, 1}},          {12, {0.42f, 1}},     {20, {0.42f, 1}},      {45, {1, 1}},
      {60, {2.4f, 1}},      {90, {1, 0}},          {110, {2.4f, -1}},    {135, {1, -1}},        {160, {0.42f, -1}},
      {170, {0, -1}},       {180, {0, -1}},        {-20, {-0.42f, 1}},   {-45, {-1, 1}},        {-70, {-2.4f, 1}},
      {-90, {-1, 0}},       {-100, {-1, 0}},       {-115, {-2.4f, -1}},  {-135, {-1, -1}},      {-150, {-0.42f, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    float a = c.degrees * engine::kDeg2Rad;
    for (float length : {0.3f, 1.0f}) {
      engine::Vector2 d = ControlManager::SnapDirection(std::sin(a) * length, std::cos(a) * length);
      EXPECT_FLOAT_EQ(d.x, c.expected.x);
      EXPECT_FLOAT_EQ(d.y, c.expected.y);
    }
  }
}

TEST_F(CharacterTest, TheKnobDrivesTheLocalPlayerAndDoesNothingWithoutOne) {
  auto* controls = engine::GameObject::Create("Controls")->AddComponent<ControlManager>();
  Frames();
  controls->SetControl(1, 1);  // no local character yet
  controls->SetCancleControl();
  Person* me = Spawn(kSelf, true, 0, 0);
  controls->SetControl(std::sin(20 * engine::kDeg2Rad), std::cos(20 * engine::kDeg2Rad));
  EXPECT_EQ(me->_directSaved, (Vector3{0.42f, 1, 0}));
  controls->SetControl(-0.5f, 0);
  EXPECT_EQ(me->_directSaved, (Vector3{-1, 0, 0}));
  controls->SetCancleControl();
  EXPECT_EQ(me->_directSaved, Vector3{});
  EXPECT_TRUE(me->_cancelControl);
}

TEST_F(CharacterTest, SpeedFactorsAddUp) {
  struct Case {
    const char* name;
    float outSpeed;
    bool glue, ghost, fish;
    float factor;
  };
  for (Case c : {Case{"plain", 0, false, false, false, 1}, Case{"glue", 0, true, false, false, 0.5f},
                 Case{"ghost on glue with a speed item", 0.5f, true, true, false, 1.4f},
                 Case{"carrying a fish", 0, false, false, true, 0.9f}}) {
    SCOPED_TRACE(c.name);
    Person* p = Spawn(kSelf, true, 0, 0);
    p->OUTSPEED(c.outSpeed);
    p->_onGlue = c.glue;
    p->_isGhost = c.ghost;
    p->_haveFish = c.fish;
    p->_currentContol = STUCONTROL(1, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_NEAR(p->AddMove().x, c.factor * Setting::GetInstance().FORCE(), 1e-6);
    engine::Destroy(p->gameObject());
    Frames();
  }
}

TEST_F(CharacterTest, GlueUnderTheCharacterHalvesItsSteps) {
  Person* me = Spawn(kSelf, true, -10, 0);
  me->SetSelfControl(0, 1);
  Steps(2);
  EXPECT_TRUE(me->_onGlue);
  float z = me->transform()->position().z;
  Steps(1);
  EXPECT_NEAR(me->transform()->position().z - z, 0.05f, 1e-5);
}

TEST_F(CharacterTest, OnIceTheSlideCarriesOverAndFadesWithoutInput) {
  Person* me = Spawn(kSelf, true, 10, 0);
  me->transform()->SetRotation(engine::Quaternion::Euler(0, 90, 0));  // facing +x
  Steps(1);
  ASSERT_TRUE(me->_onIce);
  Vector3 slide = me->_onIceSpeedV3;
  EXPECT_NEAR(slide.x, Setting::MAX_SPEED * 0.02f * 1.5f, 1e-4) << "the entry push along the heading";
  float x = me->transform()->position().x;
  Steps(1);
  EXPECT_NEAR(me->transform()->position().x - x, slide.x * 0.9f, 1e-4);
  x = me->transform()->position().x;
  Steps(1);
  EXPECT_NEAR(me->transform()->position().x - x, slide.x * 0.81f, 1e-4);

  // With input and no ice push the direction cannot be changed: only the old slide remains.
  Person::ICESPEED(0);
  me->SetSelfControl(0, 1);
  Steps(3);
  EXPECT_NEAR(me->transform()->position().z, 0, 1e-4);
  // With the freeze item's push the input adds up step by step.
  Person::ICESPEED(0.1f);
  float z = me->transform()->position().z;
  Steps(2);
  EXPECT_GT(me->transform()->position().z - z, 0.1f);
  Person::ICESPEED(0);
}

}  // namespace
}  // namespace chartest

namespace chartest {
namespace {

TEST_F(CharacterTest, DraggingTheKnobSteersTheLocalPlayerAndLettingGoReleasesIt) {
  Person* me = Spawn(kSelf, true, 0, 0);
  engine::GameObject* canvas = engine::GameObject::Create("FightCanvas");
  canvas->AddComponent<engine::Canvas>();
  engine::GameObject* pad = engine::Instantiate(*engine::Resources::LoadTemplate("DynamicLoad/UI_2.0/JoyStick"), canvas->transform());
  ASSERT_NE(pad, nullptr);
  Frames();
  auto* knob = pad->transform()->Find("JoyStick")->gameObject()->GetComponent<engine::RectTransform>();
  engine::Vector2 centre = knob->GetScreenRect().center();
  float unit = canvas->GetComponent<engine::Canvas>()->scaleFactor();
  auto& events = engine::EventSystem::current();
  Child("Login")->SetActive(false);  // the log-in screen is gone by the time of a match
  ASSERT_EQ(events.Raycast(centre), knob->gameObject());

  struct Case {
    float degrees;  // clockwise from up
    float reach;    // knob travel, canvas units (the rim is at 110)
    Vector3 direction;
  };
  for (Case c : {Case{45, 55, {1, 1, 0}}, Case{20, 55, {0.42f, 1, 0}}, Case{180, 200, {0, -1, 0}}, Case{-90, 30, {-1, 0, 0}}}) {
    SCOPED_TRACE(c.degrees);
    float a = c.degrees * engine::kDeg2Rad;
    events.PostPointerDown(centre);
    events.PostPointerMove(centre + engine::Vector2{std::sin(a), std::cos(a)} * (c.reach * unit));
    Frames(2);
    EXPECT_EQ(me->_directSaved, c.direction);
    EXPECT_TRUE(me->_addForce);
    engine::Vector2 travel = knob->anchoredPosition - engine::Vector2{410, 380};
    EXPECT_LE(travel.magnitude(), 110.5f) << "the knob stays within its radius";
    events.PostPointerUp(centre);
    Frames();
    EXPECT_FALSE(me->_addForce) << "released in the same frame";
    EXPECT_EQ(knob->anchoredPosition, (engine::Vector2{410, 380}));
  }
}

}  // namespace
}  // namespace chartest

namespace chartest {
namespace {

TEST_F(CharacterTest, AnIdleKnobLeavesOtherSteeringOfTheLocalPlayerAlone) {
  Person* me = Spawn(kSelf, true, 0, 0);
  engine::GameObject::Create("Controls")->AddComponent<ControlManager>();
  engine::GameObject::Create("Knob")->AddComponent<JoyStick>();
  Frames(2);
  for (int frame = 0; frame < 10; ++frame) {
    me->SetSelfControl(1, 0);  // as the autoplay steers, once per frame
    Frames();
  }
  EXPECT_TRUE(me->_addForce);
  EXPECT_GT(me->transform()->position().x, 0.5f);
  // A touch and its release still release the character once.
  engine::EventSystem::current().PostKeyboardAxis({0, 1});
  Frames(2);
  engine::EventSystem::current().PostKeyboardAxis({0, 0});
  Frames(2);
  EXPECT_FALSE(me->_addForce);
  EXPECT_TRUE(me->_cancelControl || !me->_doCurrent);
}

}  // namespace
}  // namespace chartest
