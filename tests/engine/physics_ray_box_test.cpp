// Ray casts through the own ray test (the grid over the ground plane, an exact box test) against
// Bullet's ray test (the reference, which every ray went through before): the same hits within
// Bullet's precision, and exact distances and points, on a tiled arena with turned, tilted and
// scaled boxes, triggers, other shapes and layer masks, and after tiles are moved, dropped,
// disabled and destroyed between rays.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "../../engine/src/physics/PhysicsWorld.h"
#include "physics_fixture.h"

using namespace engine;

namespace {

struct Ray {
  Vector3 origin, direction;
  float maxDistance = 20;
  int mask = Physics::AllLayers;
  QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide;
};

struct Result {
  bool any = false;
  RaycastHit hit;
};

std::string Describe(const Ray& r) {
  char text[160];
  std::snprintf(text, sizeof text, "ray from (%g %g %g) along (%g %g %g) for %g, mask %x, triggers %s", r.origin.x,
                r.origin.y, r.origin.z, r.direction.x, r.direction.y, r.direction.z, r.maxDistance, r.mask,
                r.triggers == QueryTriggerInteraction::Collide ? "collide" : "ignored");
  return text;
}

class RayBoxTest : public tbtest::PhysicsTest {
 protected:
  // A 4 x 4 arena of 2 m tiles (tops at 0) on kinematic bodies, as the arena builds them, and
  // beside it boxes turned, tilted and below a scaled parent, triggers, a capsule and a box on
  // IgnoreRaycast.
  void SetUp() override {
    PhysicsTest::SetUp();
    for (int x = -3; x <= 3; x += 2)
      for (int z = -3; z <= 3; z += 2) {
        GameObject* tile = Make(TileName(x, z), {float(x), 0, float(z)}, "GROUND");
        AddBox(tile, {2, 0.5f, 2})->center = {0, -0.25f, 0};
        AddBody(tile, true);
      }
    Make("Turned", {10, 0.5f, 0}, "FSCENEOBJ")->transform()->SetEulerAngles({0, 45, 0});
    AddBox(GameObject::Find("Turned"), {1, 1, 1});
    GameObject* tilted = Make("Tilted", {10, 0.5f, 6}, "FSCENEOBJ");
    tilted->transform()->SetEulerAngles({0, 0, 30});
    AddBox(tilted, {2, 0.2f, 2});
    GameObject* parent = Make("Parent", {-10, 0, 0}, "FSCENEOBJ");
    parent->transform()->SetEulerAngles({0, 90, 0});
    parent->transform()->SetLocalScale({2, 1, 1});
    GameObject* child = GameObject::Create("Child", parent->transform());
    child->layer = parent->layer;
    child->transform()->SetLocalPosition({0, 0.5f, 0});
    AddBox(child, {1, 1, 1});
    AddSphere(Make("Gold", {1, 1.5f, 1}, "GOLD"), 0.5f, true);
    AddBox(Make("Trap", {3, 0.5f, 3}, "ITEM"), {1, 1, 1}, true);
    auto* pole = Make("Pole", {-1, 1, -1}, "FSCENEOBJ")->AddComponent<CapsuleCollider>();
    pole->radius = 0.3f;
    pole->height = 2;
    AddBox(Make("Hidden", {-3, 1, 3}, "IgnoreRaycast"), {1, 1, 1});
  }

  static std::string TileName(int x, int z) { return "T_" + std::to_string(x) + "_" + std::to_string(z); }

  static Result Cast(const Ray& r, bool own) {
    PhysicsWorld::Current()->SetOwnRayTest(own);
    Result out;
    out.any = Physics::Raycast(r.origin, r.direction, out.hit, r.maxDistance, r.mask, r.triggers);
    PhysicsWorld::Current()->SetOwnRayTest(true);
    return out;
  }

  // Whether moving the ray by 1.5 cm in one of 26 directions changes whether the own test hits
  // `c` (`hits`: whether it does unmoved), so that the ray passes that close to an edge of `c`.
  static bool CloseToTheEdge(const Ray& r, const Collider* c, bool hits) {
    for (int x = -1; x <= 1; ++x)
      for (int y = -1; y <= 1; ++y)
        for (int z = -1; z <= 1; ++z) {
          Ray moved = r;
          moved.origin = r.origin + Vector3{float(x), float(y), float(z)}.normalized() * 0.015f;
          Result o = Cast(moved, true);
          if ((x || y || z) && (o.any && o.hit.collider == c) != hits) return true;
        }
    return false;
  }

  // The own test's result, after checking it against the reference. Bullet's convex cast ends
  // once the ray's point is within 1 cm of the shape: its hits lie short of the surface by up to
  // 1 cm measured across it (so two colliders that close may come in either order), its normals
  // are rough there, and a ray within 1 cm of an edge may hit or miss by its count.
  static Result CastBoth(const Ray& r) {
    constexpr float kBulletStop = 0.01f;
    Result own = Cast(r, true), reference = Cast(r, false);
    SCOPED_TRACE(Describe(r));
    Vector3 unit = r.direction.normalized();
    if (own.any != reference.any) {
      const Result& hit = own.any ? own : reference;
      EXPECT_TRUE(CloseToTheEdge(r, hit.hit.collider, own.any))
          << (own.any ? "only the own test" : "only Bullet") << " hits " << hit.hit.collider->gameObject()->name;
      return own;
    }
    if (!own.any) return own;
    EXPECT_NEAR(Vector3::Dot(own.hit.normal, own.hit.normal), 1, 1e-4f);
    EXPECT_LT(Vector3::Dot(own.hit.normal, unit), 0) << "the normal faces the ray";
    EXPECT_NEAR(Vector3::Distance(own.hit.point, r.origin + unit * own.hit.distance), 0, 1e-4f);
    float shortBy = own.hit.distance - reference.hit.distance;
    float across = shortBy * std::fabs(Vector3::Dot(own.hit.normal, unit));
    EXPECT_GE(shortBy, -1e-4f) << "Bullet never ends beyond the surface";
    EXPECT_LE(across, kBulletStop + 1e-4f) << own.hit.collider->gameObject()->name << " against "
                                           << reference.hit.collider->gameObject()->name;
    if (own.hit.collider == reference.hit.collider && across < 1e-5f) {
      EXPECT_GT(Vector3::Dot(own.hit.normal, reference.hit.normal), 0.9999f) << "a clean hit of a face";
    }
    return own;
  }
};

constexpr Vector3 kDown{0, -1, 0};

int Mask(std::initializer_list<std::string_view> layers) {
  int mask = 0;
  for (auto l : layers) mask |= 1 << LayerMask::NameToLayer(l);
  return mask;
}

struct Case {
  const char* what;
  Ray ray;
  const char* hit;  // null: nothing; "*": either of two colliders at the same distance
  float distance;
};

}  // namespace

TEST_F(RayBoxTest, HitsAgreeWithBulletsConvexCastOnATableOfRays) {
  using Q = QueryTriggerInteraction;
  const int ground = Mask({"GROUND"}), scenery = Mask({"FSCENEOBJ"});
  const float slant = 4 * std::sqrt(2.0f);
  const float tiltedTop = 5 - 0.5f - 0.1f / std::cos(30 * 3.14159265f / 180);
  const Case cases[] = {
      {"a tile's centre", {{-3, 5, -3}, kDown, 20, ground}, "T_-3_-3", 5},
      {"a tile just inside its edge", {{-2.001f, 5, -3}, kDown, 20, ground}, "T_-3_-3", 5},
      {"a tile just inside its corner", {{3.999f, 5, 3.999f}, kDown, 20, ground}, "T_3_3", 5},
      {"the seam of two tiles", {{-2, 5, -3}, kDown, 20, ground}, "*", 5},
      {"just beyond the arena's edge", {{4.001f, 5, 0.5f}, kDown, 20, ground}, nullptr, 0},
      {"out of reach by a little", {{-3, 5, -3}, kDown, 4.99f, ground}, nullptr, 0},
      {"a long direction vector", {{-3, 5, -3}, {0, -7, 0}, 20, ground}, "T_-3_-3", 5},
      {"up from below a tile", {{-3, -2, -3}, {0, 1, 0}, 20, ground}, "T_-3_-3", 1.5f},
      {"from inside a tile: that tile is not hit", {{-3, -0.2f, -3}, {0, 1, 0}, 20, ground}, nullptr, 0},
      {"from inside a tile sideways: the next tile", {{-3, -0.25f, -3}, {1, 0, 0}, 20, ground}, "T_-1_-3", 1},
      {"into the arena's side", {{-8, -0.25f, -2.5f}, {1, 0, 0}, 20, ground}, "T_-3_-3", 4},
      {"slanted onto a tile", {{-6.5f, 4, 0.5f}, {1, -1, 0}, 20, ground}, "T_-3_1", slant},
      {"the trigger sphere above a tile", {{1, 5, 1}, kDown}, "Gold", 3},
      {"the trigger sphere ignored", {{1, 5, 1}, kDown, 20, Physics::AllLayers, Q::Ignore}, "T_1_1", 5},
      {"the trigger box", {{3, 5, 3}, kDown}, "Trap", 4},
      {"the trigger box ignored", {{3, 5, 3}, kDown, 20, Physics::AllLayers, Q::Ignore}, "T_3_3", 5},
      {"the trigger's layer masked out", {{3, 5, 3}, kDown, 20, ~Mask({"ITEM"})}, "T_3_3", 5},
      {"a capsule", {{-1, 5, -1}, kDown, 20, scenery}, "Pole", 3},
      {"IgnoreRaycast is skipped by default", {{-3, 5, 3}, kDown, 20, Physics::DefaultRaycastLayers}, "T_-3_3", 5},
      {"IgnoreRaycast asked for", {{-3, 5, 3}, kDown, 20, Physics::AllLayers}, "Hidden", 3.5f},
      {"a turned box inside its diamond", {{10, 5, 0.6f}, kDown, 20, scenery}, "Turned", 4},
      {"a turned box outside its diamond, inside its bounds", {{10.5f, 5, 0.5f}, kDown, 20, scenery}, nullptr, 0},
      {"a turned box's face sideways", {{5, 0.5f, 0.2f}, {1, 0, 0}, 20, scenery}, "Turned", 5.2f - std::sqrt(0.5f)},
      {"a tilted plate", {{10, 5, 6}, kDown, 20, scenery}, "Tilted", tiltedTop},
      {"below a scaled, turned parent: inside", {{-10, 5, 0.9f}, kDown, 20, scenery}, "Child", 4},
      {"below a scaled, turned parent: past the scaled side", {{-10, 5, 1.1f}, kDown, 20, scenery}, nullptr, 0},
      {"below a scaled, turned parent: past the unscaled side", {{-9.4f, 5, 0}, kDown, 20, scenery}, nullptr, 0},
      {"nothing on the masked layers", {{-3, 5, -3}, kDown, 20, Mask({"SELF", "AI"})}, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = CastBoth(c.ray);
    ASSERT_EQ(r.any, c.hit != nullptr);
    if (!r.any) continue;
    if (std::string(c.hit) != "*") {
      EXPECT_EQ(r.hit.collider->gameObject()->name, c.hit);
    }
    EXPECT_NEAR(r.hit.distance, c.distance, 1e-4f);
  }
}

TEST_F(RayBoxTest, RandomRaysAgreeWithBulletsConvexCast) {
  std::mt19937 random(7);
  auto range = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  int hits = 0;
  for (int i = 0; i < 3000; ++i) {
    Ray r;
    r.origin = {range(-12, 12), range(-1, 4), range(-6, 9)};
    r.direction = {range(-1, 1), range(-1, 0.3f), range(-1, 1)};
    if (r.direction.magnitude() < 0.1f) continue;
    r.maxDistance = range(1, 30);
    hits += CastBoth(r).any;
    if (HasFailure()) break;
  }
  EXPECT_GT(hits, 300) << "the rays should meet the scene often";
}

TEST_F(RayBoxTest, TilesMovedDroppedDisabledOrDestroyedBetweenRaysAreSeenAtOnce) {
  const int ground = Mask({"GROUND"});
  auto below = [&](int x, int z) { return CastBoth({{x + 0.5f, 5, z + 0.5f}, kDown, 20, ground}); };
  auto name = [](const Result& r) { return r.any ? r.hit.collider->gameObject()->name : std::string("nothing"); };
  auto tile = [](int x, int z) { return GameObject::Find(TileName(x, z)); };

  tile(-3, -3)->transform()->SetPosition({-3, -1, -3});
  Result sunk = below(-3, -3);
  EXPECT_EQ(name(sunk), "T_-3_-3");
  EXPECT_NEAR(sunk.hit.distance, 6, 1e-4f) << "moved down by 1";

  tile(-1, -3)->transform()->SetPosition({-1, 0, -5});
  EXPECT_EQ(name(below(-1, -3)), "nothing") << "moved away";
  EXPECT_EQ(name(below(-1, -5)), "T_-1_-3") << "found where it went";
  tile(-1, -3)->transform()->SetPosition({21, 0, 21});
  EXPECT_EQ(name(below(21, 21)), "T_-1_-3") << "found far from where it was";

  GameObject* dropped = tile(1, -3);
  dropped->SetActive(false);
  EXPECT_EQ(name(below(1, -3)), "nothing") << "dropped";
  dropped->SetActive(true);
  EXPECT_EQ(name(below(1, -3)), "T_1_-3") << "restored";

  tile(3, -3)->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(name(below(3, -3)), "nothing") << "collider disabled";
  tile(3, -3)->GetComponent<BoxCollider>()->SetEnabled(true);

  tile(3, -1)->layer = LayerMask::NameToLayer("Default");
  EXPECT_EQ(name(below(3, -1)), "nothing") << "left the ground layer";

  tile(1, -1)->GetComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  EXPECT_EQ(name(below(1, -1)), "nothing") << "shrunk away from the ray";
  EXPECT_EQ(name(CastBoth({{1, 5, -1}, kDown, 20, ground})), "T_1_-1") << "still there at its centre";

  tile(-3, 1)->transform()->SetEulerAngles({0, 0, 90});
  Bounds side = tile(-3, 1)->GetComponent<BoxCollider>()->bounds();
  Result stood = CastBoth({{side.center.x, 5, side.center.z}, kDown, 20, ground});
  EXPECT_EQ(name(stood), "T_-3_1");
  EXPECT_NEAR(stood.hit.distance, 5 - 1, 1e-4f) << "turned on its side: 2 m high around its pivot";

  Destroy(tile(-1, 1));
  Steps();
  EXPECT_EQ(name(below(-1, 1)), "nothing") << "destroyed";

  // A step in between: the kinematic tiles are synced by the step as well as by the query.
  tile(3, 3)->transform()->SetPosition({3, 2, 3});
  Steps();
  Result raised = below(3, 3);
  EXPECT_EQ(name(raised), "T_3_3");
  EXPECT_NEAR(raised.hit.distance, 3, 1e-4f);
}

TEST_F(RayBoxTest, ARayDownTheBorderOfTwoTilesHitsTheOneRegisteredFirstWhateverMovedSince) {
  // T_-1_1 (x from -2 to 0) was registered before T_1_1 (x from 0 to 2); they meet at x = 0.
  const Ray down{{0, 5, 1}, {0, -1, 0}};
  for (int round = 0; round < 3; ++round) {
    Result r = Cast(down, true);
    ASSERT_TRUE(r.any);
    EXPECT_EQ(r.hit.collider->gameObject()->name, TileName(-1, 1)) << "round " << round;
    EXPECT_NEAR(r.hit.distance, 5, 1e-5);
    // Moving either tile away and back changes where the grid holds it.
    Transform* t = GameObject::Find(TileName(round % 2 ? 1 : -1, 1))->transform();
    const Vector3 home = t->position();
    t->SetPosition(home + Vector3{30, 0, 30});
    Cast(down, true);
    t->SetPosition(home);
  }
}
