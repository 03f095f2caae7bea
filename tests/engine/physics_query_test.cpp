// Ray casts and sphere overlaps: layer masks, triggers, nearest hits and changes made this frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "../../engine/src/physics/PhysicsWorld.h"
#include "physics_fixture.h"

using namespace engine;

namespace {

// Gives each test the same small column of colliders. Seen from y 5, the height most rays start
// at, the tops lie at distances 1.5 (gold), 3 (obstacle) and 5 (ground), and the expected values
// follow from these.
class QueryTest : public tbtest::PhysicsTest {
 protected:
  // A column above the origin: ground (top at 0), an obstacle (1..2), a gold trigger around y 3.
  void SetUp() override {
    PhysicsTest::SetUp();
    AddBox(Make("Ground", {0, -0.25f, 0}, "GROUND"), {10, 0.5f, 10});
    AddBox(Make("Obstacle", {0, 1.5f, 0}, "FSCENEOBJ"), {1, 1, 1});
    AddSphere(Make("Gold", {0, 3, 0}, "GOLD"), 0.5f, true);
  }
  // Sorted, so that the checks do not depend on the order in which an overlap returns its
  // colliders.
  static std::vector<std::string> Names(const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->gameObject()->name);
    std::sort(out.begin(), out.end());
    return out;
  }
};

struct RayCase {
  const char* what;
  Vector3 origin;
  float maxDistance;
  std::vector<std::string_view> layers;  // empty: every layer
  QueryTriggerInteraction triggers;
  const char* hit;  // null: nothing
  // Not looked at when hit is null.
  float distance;
};

}  // namespace

// The ground reaches only to x 5, so the ray at x 6 misses it, and a reach of 4.9 ends just above
// its top. A ray that starts inside a collider does not hit that one: from the obstacle's centre
// at y 1.5 it goes on to the ground, 1.5 below.
TEST_F(QueryTest, RaycastFindsTheNearestColliderOnTheMaskedLayers) {
  using Q = QueryTriggerInteraction;
  const RayCase cases[] = {
      {"every layer: the trigger on top", {0, 5, 0}, 20, {}, Q::Collide, "Gold", 1.5f},
      {"triggers ignored", {0, 5, 0}, 20, {}, Q::Ignore, "Obstacle", 3},
      {"ground only", {0, 5, 0}, 20, {"GROUND"}, Q::Collide, "Ground", 5},
      {"ground out of reach", {0, 5, 0}, 4.9f, {"GROUND"}, Q::Collide, nullptr, 0},
      {"no such layer in the column", {0, 5, 0}, 20, {"ITEM", "SELF"}, Q::Collide, nullptr, 0},
      {"origin inside the obstacle", {0, 1.5f, 0}, 20, {"FSCENEOBJ", "GROUND"}, Q::Collide, "Ground", 1.5f},
      {"beside the column", {6, 5, 0}, 20, {}, Q::Collide, nullptr, 0},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(c.what);
    int mask = Physics::AllLayers;
    if (!c.layers.empty()) {
      mask = 0;
      // Each layer name gives a bit index, and the mask is the union of those bits.
      for (auto l : c.layers) mask |= 1 << LayerMask::NameToLayer(l);
    }
    RaycastHit hit;
    // The direction is deliberately 2 long: distances must still come out in world units, not in
    // multiples of the vector. The overload without a hit, called next with a unit vector, has to
    // agree.
    bool any = Physics::Raycast(c.origin, {0, -2, 0}, hit, c.maxDistance, mask, c.triggers);
    EXPECT_EQ(Physics::Raycast(c.origin, {0, -1, 0}, c.maxDistance, mask, c.triggers), any);
    // Stops the test before a missing collider could be dereferenced.
    ASSERT_EQ(any, c.hit != nullptr);
    if (!any) continue;
    EXPECT_EQ(hit.collider->gameObject()->name, c.hit);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.point.y, c.origin.y - c.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
  }
}

// With obstacle and gold both on the skipped layer, a cast that gives no mask has to pass through
// them to the ground.
TEST_F(QueryTest, DefaultRaycastLayersSkipIgnoreRaycast) {
  GameObject::Find("Obstacle")->layer = LayerMask::NameToLayer("IgnoreRaycast");
  GameObject::Find("Gold")->layer = LayerMask::NameToLayer("IgnoreRaycast");
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name, "Ground");
}

// The 1.6 sphere around y 1.5 spans -0.1 to 3.1 and so reaches into the ground and the gold. The
// one in the gap spans 2.05 to 2.45, between the obstacle's top at 2 and the gold's bottom at 2.5.
// In the corner case the sphere's centre is 0.3 off the obstacle's corner on each axis, 0.52 away
// and beyond its radius of 0.5, although their bounding boxes overlap.
TEST_F(QueryTest, OverlapSphereListsTheTouchedCollidersOnTheMaskedLayers) {
  struct Case {
    const char* what;
    Vector3 centre;
    float radius;
    int mask;
    QueryTriggerInteraction triggers;
    std::vector<std::string> expect;
  };
  using Q = QueryTriggerInteraction;
  int ground = LayerMask::GetMask({"GROUND"});
  const Case cases[] = {
      {"touching all three", {0, 1.5f, 0}, 1.6f, Physics::AllLayers, Q::Collide, {"Gold", "Ground", "Obstacle"}},
      {"triggers ignored", {0, 1.5f, 0}, 1.6f, Physics::AllLayers, Q::Ignore, {"Ground", "Obstacle"}},
      {"ground only", {0, 1.5f, 0}, 1.6f, ground, Q::Collide, {"Ground"}},
      {"inside the obstacle", {0, 1.5f, 0}, 0.1f, Physics::AllLayers, Q::Collide, {"Obstacle"}},
      {"in the gap between obstacle and gold", {0, 2.25f, 0}, 0.2f, Physics::AllLayers, Q::Collide, {}},
      {"a box corner is not its bounds", {0.8f, 2.3f, 0.8f}, 0.5f, Physics::AllLayers, Q::Collide, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Names(Physics::OverlapSphere(c.centre, c.radius, c.mask, c.triggers)), c.expect);
  }
}

TEST_F(QueryTest, QueriesSeeChangesMadeByCodeThisFrame) {
  // No step runs between the change and the query.
  GameObject* obstacle = GameObject::Find("Obstacle");
  auto* box = obstacle->GetComponent<BoxCollider>();
  int mask = LayerMask::GetMask({"FSCENEOBJ"});
  // Gives -1 for a miss, which no real distance can be.
  auto distance = [&] {
    RaycastHit hit;
    return Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 20, mask) ? hit.distance : -1.0f;
  };
  EXPECT_NEAR(distance(), 3, 1e-3f);
  // The changes build on one another, so their order matters. The top goes to 0.5 + 0.5 = 1, then
  // with height 3 to 2, with the doubled scale to 0.5 + 3 = 3.5, and with the centre raised by
  // 0.25 * 2 to 4. Each expected distance is 5 minus that top.
  obstacle->transform()->SetPosition({0, 0.5f, 0});
  EXPECT_NEAR(distance(), 4, 1e-3f) << "moved";
  box->size = {1, 3, 1};
  EXPECT_NEAR(distance(), 3, 1e-3f) << "resized";
  obstacle->transform()->SetLocalScale({1, 2, 1});
  EXPECT_NEAR(distance(), 1.5f, 1e-3f) << "scaled";
  box->center = {0, 0.25f, 0};
  EXPECT_NEAR(distance(), 1, 1e-3f) << "centre moved (scaled by the transform)";
  box->SetEnabled(false);
  EXPECT_EQ(distance(), -1) << "disabled";
  // Enabled again first, so that the next miss can only come from the layer.
  box->SetEnabled(true);
  obstacle->layer = LayerMask::NameToLayer("Default");
  EXPECT_EQ(distance(), -1) << "left the layer";
  GameObject* fresh = Make("Fresh", {0, 4, 0}, "FSCENEOBJ");
  AddBox(fresh, {1, 1, 1});
  EXPECT_NEAR(distance(), 0.5f, 1e-3f) << "made this frame";
  fresh->transform()->SetEulerAngles({0, 0, 45});
  // Half the diagonal of a unit square is 0.707, so the corner stands at y 4.707, which is 0.293
  // below the ray's start.
  EXPECT_NEAR(distance(), 1 - std::sqrt(0.5f), 1e-3f) << "turned: the corner points up";
  Bounds b = fresh->GetComponent<Collider>()->bounds();
  EXPECT_NEAR(b.extents.x, std::sqrt(0.5f), 1e-3f);
  EXPECT_NEAR(b.center.y, 4, 1e-3f);
}

// A ray cast syncs what moved without refreshing the broadphase's boxes; the queries that go
// through the broadphase must still see the move.
TEST_F(QueryTest, OverlapsAndBulletsRaysSeeAMoveThatARayCastSyncedFirst) {
  Steps();  // the obstacle is built and synced
  GameObject* obstacle = GameObject::Find("Obstacle");
  const int mask = LayerMask::GetMask({"FSCENEOBJ"});
  auto rayDown = [&](Vector3 origin) {
    RaycastHit hit;
    return Physics::Raycast(origin, {0, -1, 0}, hit, 20, mask) ? hit.distance : -1.0f;
  };
  obstacle->transform()->SetPosition({5, 1.5f, 0});
  // This cast has to come before the overlaps, as it is the one that syncs the move and leaves the
  // boxes as they were.
  EXPECT_NEAR(rayDown({5, 5, 0}), 3, 1e-3f) << "the grid's ray sees the move";
  EXPECT_EQ(Names(Physics::OverlapSphere({5, 1.5f, 0}, 0.1f, mask)), std::vector<std::string>{"Obstacle"});
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 1.5f, 0}, 0.1f, mask)), std::vector<std::string>{});

  obstacle->transform()->SetPosition({-5, 1.5f, 0});
  EXPECT_NEAR(rayDown({-5, 5, 0}), 3, 1e-3f);
  // The move to x -5 has already been synced by the grid's ray above, so Bullet's test now has to
  // find it without a fresh change to react to.
  PhysicsWorld::Current()->SetOwnRayTest(false);
  EXPECT_NEAR(rayDown({-5, 5, 0}), 3, 1e-3f) << "Bullet's ray test";
  EXPECT_EQ(rayDown({5, 5, 0}), -1) << "not where it was";
  // The checks in between do not end the test when they fail, so the setting is put back in either
  // case.
  PhysicsWorld::Current()->SetOwnRayTest(true);
}

// The collider sits on a child and the rigidbody on its parent. Turning the parent by 90 degrees
// about y carries the arm's offset from (0, 0, 2) to (2, 0, 0), and so the arm to (5, 0, 0). The
// small probe there would miss an arm left at (3, 0, 2).
TEST_F(QueryTest, ChildCollidersOfABodyAreFoundWhereTheirTransformIs) {
  GameObject* body = Make("Body", {3, 0, 0}, "AI");
  AddBody(body, true);
  GameObject* arm = GameObject::Create("Arm", body->transform());
  // The mask below holds only this layer, so the arm needs it for itself.
  arm->layer = body->layer;
  arm->transform()->SetLocalPosition({0, 0, 2});
  AddSphere(arm, 0.5f);
  body->transform()->SetEulerAngles({0, 90, 0});  // the arm swings to +x
  auto found = Physics::OverlapSphere({5, 0, 0}, 0.1f, LayerMask::GetMask({"AI"}));
  // Has to end the test on failure, since the first element is read next.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->gameObject()->name, "Arm");
  EXPECT_EQ(found[0]->attachedRigidbody(), body->GetComponent<Rigidbody>());
}
