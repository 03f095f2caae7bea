// The match scene's side of building the arena: the sky dome's material, the camera's intro
// flight along "C" to above the local player's start point and the hand-over to the match
// controller; and the whale room's fish signs.
#include "arena/PathRun.h"
#include "engine/Renderer.h"
#include "game/arena_fixture.h"
#include "items/TouchFish.h"
#include "match/Logic.h"
#include "session/UserInfo.h"

using namespace arenatest;

namespace {

// BeforeBuild prepares the user, the start index, the sky name and the camera rig, and the tests
// then mostly read what the arena made of them. A new input of the build belongs there, not in a
// test body.
class ArenaIntro : public ArenaTest {
 protected:
  void BeforeBuild() override {
    UserInfo::Instance().UID = "u7";
    // Index 3 comes back in the flight test as GetPos(3), so the two numbers have to change
    // together.
    Logic::AddPos("u7", 3);
    room->_skyName = SkyName();
    rig = GameObject::Create("Camera");
    rig->tag = "Camera";
    rig->AddComponent<PathRun>();
    look = rig->AddComponent("ActiveLook");
    // Starts disabled so that finding it enabled after the flight proves the hand-over switched it
    // on.
    look->SetEnabled(false);
    GameObject* cam = GameObject::Create("Main Camera", rig->transform());
    cam->tag = "MainCamera";
    sky = GameObject::Create("Sky", cam->transform())->AddComponent<MeshRenderer>();
    // A non-empty start value tells a cleared material from an untouched one; with an empty start
    // the missing-sky test would pass even if nothing was assigned.
    sky->material = "before";
    // Not wired to the arena: the hand-over shows as its complaint.
    GameObject::Create("Logic")->AddComponent<Logic>();
  }
  // BeforeBuild reads the name through this virtual call, so a derived fixture can swap the sky
  // and keep the rest of the scene.
  virtual std::string SkyName() const { return "Sky_2.0/sky_1"; }

  GameObject* rig = nullptr;
  Component* look = nullptr;
  MeshRenderer* sky = nullptr;
};

class ArenaIntroWithoutSky : public ArenaIntro {
  std::string SkyName() const override { return "Sky_2.0/no_such_sky"; }
};

}  // namespace

TEST_F(ArenaIntro, TheCameraFliesTheCameraPathToAboveTheLocalStartPointAndHandsOver) {
  EXPECT_EQ(sky->material, "DynamicLoad/Sky_2.0/sky_1");
  PathRun* run = rig->GetComponent<PathRun>();
  ASSERT_NE(run, nullptr);
  const auto cameraPath = gm->GetPosList("C");
  // The extra entry is the end point above the start point, appended after the points of "C".
  ASSERT_EQ(run->_path.size(), cameraPath.size() + 1);
  for (size_t i = 0; i < cameraPath.size(); ++i) EXPECT_EQ(run->_path[i].get(), cameraPath[i]);
  const Vector3 seat = gm->GetPos(3);
  const Vector3 end{seat.x, GroundManager::GROUNDHEIGHT + 1, seat.z};
  EXPECT_TRUE(Near(run->_path.back()->position(), end));

  const char* handOver = "ReadyTimeStart without a room or an arena";
  // The two runs add up to 6.8 s, just short of the seven; RunUntil then allows one more second
  // for the hand-over to appear.
  Run(3.5);
  EXPECT_FALSE(Near(rig->transform()->position(), end, 2)) << "half way";
  Run(3.3);
  EXPECT_EQ(log.Count(handOver), 0) << "the flight takes seven seconds";
  EXPECT_FALSE(look->enabled());
  ASSERT_TRUE(world->RunUntil([&] { return log.Count(handOver) > 0; }, 1));
  EXPECT_TRUE(Near(rig->transform()->position(), end, 0.01f));
  EXPECT_TRUE(look->enabled()) << "the camera follows the local character from now on";
  world->RunFrames(1);
  EXPECT_EQ(rig->GetComponent<PathRun>(), nullptr);
  // Another second shows that the hand-over happens once and isn't repeated in later frames.
  Run(1);
  EXPECT_EQ(log.Count(handOver), 1);
}

TEST_F(ArenaIntroWithoutSky, AMissingSkyLeavesTheDomeWithoutMaterial) { EXPECT_EQ(sky->material, ""); }

TEST_F(ArenaTest, FishSignsLieOnTheirPointsAndAreTakenOnceByName) {
  gm->InitTypeSign();
  const auto points = gm->GetPosList("B");
  ASSERT_EQ(gm->_touchDic.size(), points.size());
  for (Transform* point : points) {
    TouchFish* fish = gm->GetTouchSign(point->gameObject()->name);
    ASSERT_NE(fish, nullptr) << point->gameObject()->name;
    EXPECT_TRUE(Near(fish->transform()->position(), point->position()));
  }
  log.Clear();
  EXPECT_EQ(gm->GetTouchSign("Fish77"), nullptr);
  EXPECT_EQ(log.Count("have no Fish77"), 1);

  TouchFish* first = gm->GetTouchSign("Fish1");
  GameObject* twin = GameObject::Create("Fish1");
  // The name is already taken, so this call must change nothing; the twin gets in further down,
  // once the first sign has been removed.
  gm->AddSign(twin->AddComponent<TouchFish>());
  EXPECT_EQ(gm->GetTouchSign("Fish1"), first) << "the first sign of a name stays";
  // Taken before the removal, because the raw pointer can't be used to ask whether the object
  // still exists.
  Ref<GameObject> firstObj(first->gameObject());
  EXPECT_TRUE(gm->RemoveSign("Fish1"));
  EXPECT_FALSE(gm->RemoveSign("Fish1"));
  world->RunFrames(1);
  EXPECT_FALSE(firstObj);
  gm->AddSign(twin->GetComponent<TouchFish>());
  EXPECT_EQ(gm->GetTouchSign("Fish1"), twin->GetComponent<TouchFish>()) << "a dropped fish is a sign again";

  Ref<GameObject> fish2(gm->GetTouchSign("Fish2")->gameObject());
  // Destroyed without telling the manager, so Clear has to cope with a sign whose object is
  // already gone.
  engine::Destroy(gm->GetTouchSign("Fish3")->gameObject());
  world->RunFrames(1);
  gm->Clear();
  world->RunFrames(1);
  EXPECT_FALSE(fish2);
  EXPECT_TRUE(gm->_touchDic.empty());
  EXPECT_TRUE(gm->_groundDic.empty());
  EXPECT_TRUE(gm->_indexNameDic.empty());
  EXPECT_EQ(gm->GetIndexFromName("T_0_0"), -1);
}
