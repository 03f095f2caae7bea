// The match camera rig on its real template: following the local character and zooming to keep
// the other visible characters in view, within its limits.
#include <gtest/gtest.h>

#include "arena/GroundManager.h"
#include "character/Person.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "fx/ActiveLook.h"
#include "room/Room.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Every test starts with a room, the rig made from its real template and the zoom component
// already running. The main camera is the child that component moves, so zoom shows up as a change
// of its local z.
class CameraRigTest : public tbtest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Screen::SetSize(1536, 1024);  // aspect 1.5
    room = GameObject::Create("Room")->AddComponent<Room>();
    rig = Instantiate(*Resources::LoadTemplate("DynamicLoad/Camera/FightCamera"));
    ASSERT_NE(rig, nullptr);
    ASSERT_EQ(rig->tag, "Camera");
    look = rig->GetComponent<ActiveLook>();
    ASSERT_NE(look, nullptr);
    ASSERT_NE(Camera::main(), nullptr);
    ASSERT_EQ(look->_camera.get(), Camera::main()->transform());
    look->SetEnabled(true);  // the arena's intro flight has ended
  }
  // Entering the character in the room's table is what makes it one of the "others" for the zoom.
  // `self` also makes it the room's local character, the one the rig follows.
  Person* Add(const std::string& uid, Vector3 at, bool self = false) {
    GameObject* go = GameObject::Create(uid);
    go->transform()->SetPosition(at);
    Person* p = go->AddComponent<Person>();
    room->_personDic[uid] = Room::STUUIPERSONINFO(go, 0, 101, true, uid, 0, p);
    if (self) room->Self(p);
    return p;
  }
  // Local z is negative behind the rig, so a smaller value means zoomed further out.
  float Z() const { return look->_camera->localPosition().z; }
  void SetZ(float z) { look->_camera->SetLocalPosition({0, 0, z}); }

  Room* room = nullptr;
  GameObject* rig = nullptr;
  ActiveLook* look = nullptr;
};

TEST_F(CameraRigTest, TwoPlayersFarToTheSideZoomOutAtTenUnitsPerSecondToTheFarLimit) {
  Person* me = Add("me", {0, 0, 0}, true);
  Add("a", {20, 0, 0});
  Add("b", {-20, 0, 3});
  SetZ(-40);
  look->Ready();
  // Both others are 20 units to the side, and width counts 7 per unit: 20 x 7 = 140.
  EXPECT_FLOAT_EQ(look->_cameraTargetSize, 140);
  world->RunFor(1);
  // From -40, one second at 10 units per second ends at -50. The tolerance covers about two frames
  // of movement.
  EXPECT_NEAR(Z(), -50, 0.4f);
  world->RunFor(2);
  EXPECT_FLOAT_EQ(Z(), ActiveLook::_min);
  // The rig follows the local character, one unit above its feet.
  me->transform()->SetPosition({5, 0, 7});
  // A single frame is enough: the rig takes the new position at once, without easing.
  world->Frame();
  EXPECT_EQ(rig->transform()->position(), (Vector3{5, 1, 7}));
  me->_dead = true;
  me->transform()->SetPosition({-9, -5, 0});
  world->Frame();
  EXPECT_EQ(rig->transform()->position(), (Vector3{5, 1, 7})) << "a dead character is not followed";
}

TEST_F(CameraRigTest, ZoomTargetsAndLimits) {
  struct Case {
    const char* name;
    std::vector<Vector3> others;  // the local character stands at the origin
    bool looked;
    float startZ, target, endZ;  // after 4 s
  };
  // Width counts 7 per unit and depth 6. At {3, 0, 8} the ratio 3 / 8 is below the aspect of 1.5,
  // so depth decides: 8 x 6 = 48. At {4, 0, 0} width decides: 4 x 7 = 28.
  const std::vector<Case> cases = {
      {"nobody else: no zoom, only the limits", {}, true, -30, 0, ActiveLook::_max},
      {"nobody else, beyond the far limit", {}, true, -70, 0, ActiveLook::_min},
      {"close players: target 28 keeps the camera where it is", {{4, 0, 0}}, true, -50, 28, -50},
      {"depth beats width below the aspect: u x 6", {{3, 0, 8}}, true, -62.7f, 48, -58},
      {"moves in towards a nearer target", {{5, 0, 0}}, true, -62.7f, 35, -45},
      {"unseen players do not count", {{30, 0, 0}}, false, -45, 0, -45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    room->_personDic.clear();
    // Cleared so that a target left by the previous case cannot pass for this one's.
    look->_cameraTargetSize = 0;
    Add("me", {0, 0, 0}, true);
    int n = 0;
    for (Vector3 at : c.others) Add("o" + std::to_string(n++), at)->_isLooked = c.looked;
    SetZ(c.startZ);
    look->Ready();
    EXPECT_FLOAT_EQ(look->_cameraTargetSize, c.target);
    world->RunFor(4);
    EXPECT_NEAR(Z(), c.endZ, 0.2f);
  }
}

TEST_F(CameraRigTest, UntilTheReleaseTheCameraFramesTheWholeArenaInTheMiddleThenGlidesBackBehindThePlayer) {
  // A 20 x 12 arena of tiles around (4, 0, -3), the rig looking down at it from the side, the
  // local character at one end of it.
  GroundManager* arena = GameObject::Create("GroundManager")->AddComponent<GroundManager>();
  for (int x = -6; x <= 14; x += 2)
    for (int z = -9; z <= 3; z += 2) {
      GameObject* tile = GameObject::Create("T", arena->transform());
      tile->transform()->SetPosition({static_cast<float>(x), 0, static_cast<float>(z)});
      arena->_posIndexList.emplace_back(tile->transform());
    }
  rig->transform()->SetRotation(Quaternion::Euler(40, 30, 0));
  Add("me", {-5, 0, 2}, true);
  Camera* view = Camera::main();
  auto middle = [&] {
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (auto& tile : arena->_posIndexList) {
      const Vector3 v = view->WorldToViewportPoint(tile->position());
      lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x), lo[1] = std::min(lo[1], v.y), hi[1] = std::max(hi[1], v.y);
    }
    return Vector2{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2};
  };
  look->Ready();
  world->Frame();
  const Vector2 atPlayer = middle();
  EXPECT_GT(std::hypot(atPlayer.x - 0.5f, atPlayer.y - 0.5f), 0.08f) << "the player stands off the arena's middle";
  // The slide takes its time, then holds the arena in the middle while the room counts down.
  world->RunFor(ActiveLook::kArenaIn / 2);
  EXPECT_GT(std::hypot(middle().x - 0.5f, middle().y - 0.5f), 0.01f) << "half way";
  world->RunFor(ActiveLook::kArenaIn / 2 + 2.5);
  EXPECT_NEAR(middle().x, 0.5f, 0.005f);
  EXPECT_NEAR(middle().y, 0.5f, 0.005f);
  EXPECT_NEAR(Z(), ActiveLook::_min, 0.01f) << "the whole arena, from the farthest distance";
  EXPECT_EQ(rig->transform()->position(), (Vector3{-5, 1, 2})) << "the rig stays above the local character";
  // Released: the camera glides back to its place behind the player, who is followed again.
  room->_gameStart = true;
  world->RunFor(ActiveLook::kArenaOut / 2);
  const Vector3 gliding = look->_camera->localPosition();
  EXPECT_GT(std::hypot(gliding.x, gliding.y), 0.5f) << "half way back";
  world->RunFor(ActiveLook::kArenaOut / 2 + 0.1);
  EXPECT_EQ(look->_camera->localPosition(), (Vector3{0, 0, Z()}));
  // From the farthest distance, where nobody else in view leaves the camera.
  EXPECT_NEAR(Z(), ActiveLook::_min, 0.01f);
  look->_camera->SetLocalPosition({0, 0, ActiveLook::_max});
  EXPECT_NEAR(middle().x, atPlayer.x, 0.005f) << "behind the player again";
  EXPECT_NEAR(middle().y, atPlayer.y, 0.005f);
  // Other players in view bring the zoom back to the follow camera's rule.
  look->_camera->SetLocalPosition({0, 0, ActiveLook::_min});
  Add("near", {0, 0, 2});
  world->RunFor(3);
  EXPECT_FLOAT_EQ(look->_cameraTargetSize, 35);
  EXPECT_NEAR(Z(), -45, 0.2f);
}

}  // namespace
