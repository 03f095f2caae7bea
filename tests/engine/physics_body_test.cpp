// Rigid bodies: falling and landing, teleports by code, velocity, forces, constraints,
// template fields and a determinism hash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/Template.h"
#include "physics_fixture.h"

using namespace engine;

namespace {

// Drops, pushes and teleports rigid bodies, lets the physics run a set number of fixed steps and
// compares their positions with values worked out by hand. Fifty steps make one second. Ground()
// supplies a floor whose top lies at y = 0, so a resting body's height is the distance from its
// origin down to its lowest point. The last test hashes all body poses of a pile to show that two
// runs agree exactly.
class BodyTest : public tbtest::PhysicsTest {
 protected:
  GameObject* Ground(Vector3 pos = {0, -0.5f, 0}) {
    GameObject* g = Make("Ground", pos, "GROUND");
    AddBox(g, {20, 1, 20});
    return g;
  }
};

// One row of the falling test. The build function receives an object that already has a
// non-kinematic Rigidbody, and adds its colliders or changes the body.
struct FallCase {
  const char* what;
  const char* layer;
  void (*build)(GameObject* body);
  float restY;  // NAN: falls through the ground
};

void Sphere(GameObject* go) { go->AddComponent<SphereCollider>()->radius = 0.5f; }

// Rest heights follow from the shapes: a sphere of radius 0.5 rests at 0.5, or at 1.0 when scaled
// by 2. A sphere on a child one unit down puts the body at 1 + 0.5 = 1.5. Rows with 3.0 stay at
// the height where they were created.
const FallCase kFalls[] = {
    {"sphere", "SELF", Sphere, 0.5f},
    {"box", "SELF", [](GameObject* go) { go->AddComponent<BoxCollider>(); }, 0.5f},
    {"upright capsule, rotation frozen", "AI",
     [](GameObject* go) {
       go->AddComponent<CapsuleCollider>();
       go->GetComponent<Rigidbody>()->constraints = RigidbodyConstraints::FreezeRotation;
     },
     1.0f},
    {"sphere on a child one unit down", "SELF",
     [](GameObject* go) {
       GameObject* foot = GameObject::Create("Foot", go->transform());
       // A new child does not get its parent's layer here by itself, so it is copied to keep the
       // foot under the same collision rules as the body.
       foot->layer = go->layer;
       foot->transform()->SetLocalPosition({0, -1, 0});
       Sphere(foot);
     },
     1.5f},
    {"sphere on an object scaled by 2", "SELF",
     [](GameObject* go) {
       go->transform()->SetLocalScale({2, 2, 2});
       Sphere(go);
     },
     1.0f},
    {"kinematic", "SELF",
     [](GameObject* go) {
       Sphere(go);
       go->GetComponent<Rigidbody>()->isKinematic = true;
     },
     3.0f},
    {"without gravity", "SELF",
     [](GameObject* go) {
       Sphere(go);
       go->GetComponent<Rigidbody>()->useGravity = false;
     },
     3.0f},
    {"on a layer the ground ignores", "GROUND", Sphere, NAN},
    {"with only a trigger", "SELF",
     [](GameObject* go) {
       Sphere(go);
       go->GetComponent<Collider>()->isTrigger = true;
     },
     NAN},
    {"without a collider", "SELF", [](GameObject*) {}, NAN},
};

}  // namespace

TEST_F(BodyTest, FallingBodiesLandOnTheGroundAndStop) {
  for (const FallCase& c : kFalls) {
    SCOPED_TRACE(c.what);
    GameObject* ground = Ground();
    GameObject* body = Make("Body", {0, 3, 0}, c.layer);
    // The body comes before build() because several build functions fetch the Rigidbody and change
    // it, which would dereference null otherwise.
    AddBody(body, false);
    c.build(body);
    Steps(150);
    float y = body->transform()->position().y;
    // NAN compares unequal to everything, itself included, so the rows that fall through are
    // recognised with isnan.
    if (std::isnan(c.restY)) {
      EXPECT_LT(y, -10) << "fell through";
    } else {
      EXPECT_NEAR(y, c.restY, 0.03f);
      EXPECT_LT(body->GetComponent<Rigidbody>()->velocity.magnitude(), 0.05f);
      EXPECT_NEAR(body->transform()->position().x, 0, 1e-3f);
    }
    Destroy(body);
    Destroy(ground);
    // A step lets the deferred destruction finish, so the next row does not meet the old ground or
    // body.
    Steps();
  }
}

TEST_F(BodyTest, CodeTeleportsBodiesAndStaticCollidersAtTheNextStep) {
  GameObject* ground = Ground();
  GameObject* ball = Make("Ball", {0, 1, 0}, "SELF");
  auto* rb = AddBody(ball, false);
  Sphere(ball);
  Steps(100);
  ASSERT_NEAR(ball->transform()->position().y, 0.5f, 0.03f);

  ball->transform()->SetPosition({5, 3, 0});
  Steps();
  Vector3 p = ball->transform()->position();
  // The jump of 5 units must not be read as movement: x stays exactly 5, and y loses less than 0.1
  // to one step of gravity.
  EXPECT_FLOAT_EQ(p.x, 5) << "no velocity came of the teleport";
  EXPECT_LT(p.y, 3);
  EXPECT_GT(p.y, 2.9f);
  Steps(100);
  EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.03f) << "lands again";

  // A kinematic body moves by MovePosition at the next step.
  GameObject* lift = Make("Lift", {-5, 0, 0}, "SELF");
  AddBody(lift, true)->MovePosition({-5, 2, 1});
  Sphere(lift);
  EXPECT_FLOAT_EQ(lift->transform()->position().y, 0) << "not before the step";
  Steps();
  EXPECT_FLOAT_EQ(lift->transform()->position().y, 2);
  EXPECT_FLOAT_EQ(lift->transform()->position().z, 1);

  // The ground moved away by code: the ball falls.
  ground->transform()->SetPosition({0, -0.5f, 40});
  // The ground is 20 units deep and now centred at z = 40, so it spans z 30 to 50 and no longer
  // lies under the ball. The ball was at rest, and must notice that its support has gone.
  Steps(50);
  EXPECT_LT(ball->transform()->position().y, -1);
  EXPECT_LT(rb->velocity.y, -5);
}

TEST_F(BodyTest, ACollidersBodyFollowsItsParentWhenItIsReparented) {
  Ground();
  GameObject* ball = Make("Ball", {0, 4, 0}, "SELF");
  AddBody(ball, false);
  Sphere(ball);
  GameObject* stilt = Make("Stilt", {10, 1, 0}, "SELF");
  AddBox(stilt, {0.2f, 2, 0.2f});
  // This step runs while the stilt still has no body above it, so the move below the ball has to
  // turn an existing static collider into part of a body.
  Steps();
  // Below the body, the stilt is part of it: the ball comes to rest on it.
  stilt->transform()->SetParent(ball->transform(), false);
  // The stilt's centre is 1.5 below the ball's and its half height is 1, so its foot is 2.5 below
  // the ball's centre, which gives the rest height checked next.
  stilt->transform()->SetLocalPosition({0, -1.5f, 0});
  Steps(150);
  EXPECT_NEAR(ball->transform()->position().y, 2.5f, 0.05f) << "standing on the stilt";
  // Back at the root, it is a static collider again, sunk into the ground, and the ball drops.
  stilt->transform()->SetParent(nullptr, false);
  // Passing false kept the local offset as the new world position, so the stilt now spans y -2.5
  // to -0.5. Its top lies below the ground's surface, and the ball comes to rest on the ground at
  // 0.5.
  Steps(150);
  EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.05f);
  EXPECT_FLOAT_EQ(stilt->transform()->position().y, -1.5f) << "the static stilt stays put";
}

TEST_F(BodyTest, AKinematicBodyMovedByMovePositionCarriesWhatRestsOnIt) {
  // The platform stays idle long enough to fall asleep first.
  GameObject* platform = Make("Platform", {0, -0.5f, 0}, "GROUND");
  AddBox(platform, {4, 1, 4});
  Rigidbody* lift = AddBody(platform, true);
  GameObject* ball = Make("Ball", {0, 0.6f, 0}, "SELF");
  AddBody(ball, false);
  Sphere(ball);
  // Three seconds let the ball settle on the platform, whose top is at y = 0, so its start height
  // for the ride is known.
  Steps(150);
  ASSERT_NEAR(ball->transform()->position().y, 0.5f, 0.03f);
  for (int i = 1; i <= 50; ++i) {
    // Each step raises the platform by 0.02, and fifty steps take its centre from -0.5 to 0.5. Its
    // top is then at 1.0, which puts the ball's centre at 1.5. The ball has to be woken and
    // carried along rather than left behind or sunk into.
    lift->MovePosition({0, -0.5f + 0.02f * i, 0});
    Steps();
  }
  EXPECT_FLOAT_EQ(platform->transform()->position().y, 0.5f);
  EXPECT_NEAR(ball->transform()->position().y, 1.5f, 0.05f) << "carried up a unit";
  Steps(50);
  EXPECT_NEAR(ball->transform()->position().y, 1.5f, 0.03f) << "and resting again";
}

TEST_F(BodyTest, VelocityForcesAndConstraintsMoveBodiesWithoutGravity) {
  struct Case {
    const char* what;
    void (*push)(Rigidbody& rb);
    Vector3 afterOneSecond;
  };
  using namespace RigidbodyConstraints;
  // Each body starts at the origin, so after one second its position equals its velocity. An
  // impulse is divided by mass, 2 / 2 = 1, while a velocity change ignores the 5 kg. A plain force
  // acts for a single step: 50 * 0.02 s = 1 on a body of mass 1.
  const Case cases[] = {
      {"velocity set by code", [](Rigidbody& rb) { rb.velocity = {2, 0, 0}; }, {2, 0, 0}},
      {"x frozen", [](Rigidbody& rb) { rb.constraints = FreezePositionX; rb.velocity = {2, 0, 1}; }, {0, 0, 1}},
      {"impulse on 2 kg", [](Rigidbody& rb) { rb.mass = 2; rb.AddForce({2, 0, 0}, ForceMode::Impulse); }, {1, 0, 0}},
      {"velocity change", [](Rigidbody& rb) { rb.mass = 5; rb.AddForce({0, 0, 3}, ForceMode::VelocityChange); }, {0, 0, 3}},
      {"force over one step", [](Rigidbody& rb) { rb.AddForce({0, 50, 0}); }, {0, 1, 0}},
      {"kinematic ignores velocity", [](Rigidbody& rb) { rb.isKinematic = true; rb.velocity = {2, 0, 0}; }, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* go = Make("Puck", {0, 0, 0}, "SELF");
    Sphere(go);
    // The last argument turns gravity off, so that whatever moves the body comes from the row's
    // own push.
    Rigidbody* rb = AddBody(go, false, false);
    c.push(*rb);
    Steps(50);
    Vector3 p = go->transform()->position();
    EXPECT_NEAR(p.x, c.afterOneSecond.x, 0.03f);
    EXPECT_NEAR(p.y, c.afterOneSecond.y, 0.03f);
    EXPECT_NEAR(p.z, c.afterOneSecond.z, 0.03f);
    // The kinematic row's expected value describes its position, not the velocity that code
    // assigned to it, so the velocity is not compared.
    if (!rb->isKinematic) {
      EXPECT_NEAR((rb->velocity - c.afterOneSecond).magnitude(), 0, 0.03f) << "velocity read back";
    }
    Destroy(go);
    Steps();
  }
}

TEST_F(BodyTest, TemplatesSetColliderAndBodyFieldsByName) {
  Json root = Json::parse(R"({
    "name": "Crate", "layer": "ITEM",
    "components": [
      {"type": "BoxCollider", "isTrigger": true, "center": [0, 1, 0], "size": [2, 3, 4]},
      {"type": "CapsuleCollider", "enabled": false, "radius": 0.3, "height": 1.5, "direction": 2},
      {"type": "SphereCollider", "radius": 0.25},
      {"type": "Rigidbody", "isKinematic": true, "useGravity": false, "mass": 3, "velocity": [1, 0, 0], "constraints": 112}
    ]})");
  // The template is built straight from parsed JSON, so the test needs no content file; the two
  // names stand for its template path and file.
  Template source("Test/Crate", "crate.json", root);
  GameObject* crate = Instantiate(source);
  ASSERT_NE(crate, nullptr);
  auto* box = crate->GetComponent<BoxCollider>();
  auto* capsule = crate->GetComponent<CapsuleCollider>();
  auto* rb = crate->GetComponent<Rigidbody>();
  // The three pointers are checked together, since the lines below dereference them.
  ASSERT_TRUE(box && capsule && rb);
  EXPECT_TRUE(box->isTrigger);
  EXPECT_EQ(box->center, (Vector3{0, 1, 0}));
  EXPECT_EQ(box->size, (Vector3{2, 3, 4}));
  EXPECT_FALSE(capsule->enabled());
  EXPECT_FLOAT_EQ(capsule->height, 1.5f);
  EXPECT_EQ(capsule->direction, 2);
  EXPECT_FLOAT_EQ(crate->GetComponent<SphereCollider>()->radius, 0.25f);
  EXPECT_TRUE(rb->isKinematic);
  EXPECT_FALSE(rb->useGravity);
  EXPECT_FLOAT_EQ(rb->mass, 3);
  EXPECT_EQ(rb->constraints, RigidbodyConstraints::FreezeRotation);
  // The box (trigger, centre 1 up, 3 high) spans y -0.5..2.5; the disabled capsule is absent.
  auto found = Physics::OverlapSphere({0, 2.4f, 0}, 0.05f);
  // The probe at y 2.4 reaches into the box but lies far above the sphere of radius 0.25, so one
  // collider is found. It is a trigger, which shows that overlap queries report triggers too.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], box);
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.05f).size(), 2u) << "box and sphere; the capsule is disabled";
}

namespace {

// Folds the position and rotation of every root object with a Rigidbody into one number. The order
// of the roots matters, so two runs must create their objects in the same order to match.
uint64_t HashPoses() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](float f) {
    uint32_t bits;
    // Copying the raw bits makes the smallest difference count; even 0 and -0 give different
    // hashes.
    std::memcpy(&bits, &f, sizeof bits);
    h = (h ^ bits) * 1099511628211ull;
  };
  for (GameObject* go : World::Current().roots()) {
    // Static walls have no body and do not move, so they are left out.
    if (!go->GetComponent<Rigidbody>()) continue;
    Vector3 p = go->transform()->position();
    Quaternion q = go->transform()->rotation();
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
  }
  return h;
}

// A pit of tilted static boxes and a heap of mixed bodies dropped into it.
void BuildPile() {
  // The centres run from x = -3 to 3 and the tilts from -18 to 18 degrees, so the outer boxes
  // slope towards the middle and keep the heap together. Each is 1.6 long at a spacing of 1.5,
  // which closes the gaps.
  for (int i = 0; i < 5; ++i) {
    GameObject* wall = GameObject::Create("Wall" + std::to_string(i));
    wall->transform()->SetPosition({i * 1.5f - 3, -1, 0});
    wall->transform()->SetEulerAngles({0, 0, i * 9.0f - 18});
    wall->AddComponent<BoxCollider>()->size = {1.6f, 0.4f, 6};
  }
  // Every position, angle, shape and mass is computed from i, with no random numbers, so each run
  // begins from the same state. The heights go from 1 to 10, so the bodies arrive one after
  // another and collide in the pile.
  for (int i = 0; i < 16; ++i) {
    GameObject* go = GameObject::Create("Body" + std::to_string(i));
    go->transform()->SetPosition({(i % 4) * 0.7f - 1.0f, 1.0f + i * 0.6f, (i % 3) * 0.5f - 0.5f});
    go->transform()->SetEulerAngles({i * 17.0f, i * 31.0f, 0});
    if (i % 3 == 0) go->AddComponent<SphereCollider>()->radius = 0.3f;
    else if (i % 3 == 1) go->AddComponent<BoxCollider>()->size = {0.5f, 0.4f, 0.6f};
    else go->AddComponent<CapsuleCollider>()->height = 1.2f;
    go->AddComponent<Rigidbody>()->mass = 1 + i % 4;
  }
}

}  // namespace

TEST_F(BodyTest, TheSameSceneGivesTheSamePosesBitForBit) {
  std::vector<uint64_t> hashes;
  for (int run = 0; run < 2; ++run) {
    // Each run starts in a new world, so no state of the physics from the first run can influence
    // the second.
    world.reset();
    world = std::make_unique<World>(tbtest::VirtualOptions());
    BuildPile();
    Steps(1);
    // This early hash guards against an empty success: if nothing moved, the two final hashes
    // would agree without proving anything.
    uint64_t start = HashPoses();
    Steps(200);
    hashes.push_back(HashPoses());
    EXPECT_NE(hashes.back(), start) << "the bodies moved";
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}
