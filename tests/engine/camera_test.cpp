// Camera projection: world, viewport and screen points and rays agree with each other.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Checks that the camera's conversions between world, viewport and screen agree, first on points
// worked out by hand, then by going there and back under several poses and screen sizes. Make()
// builds a camera tagged MainCamera, which the last test also uses to check how Camera::main()
// chooses. The screen size is static state that outlives a test's world, so TearDown puts it back.
class CameraTest : public tbtest::EngineTest {
 protected:
  void TearDown() override {
    Screen::SetSize(1920, 1080);
    EngineTest::TearDown();
  }
  Camera* Make(Vector3 pos, Vector3 euler, bool ortho = false) {
    GameObject* go = GameObject::Create("Cam");
    go->tag = "MainCamera";
    go->transform()->SetPosition(pos);
    go->transform()->SetEulerAngles(euler);
    auto* cam = go->AddComponent<Camera>();
    cam->orthographic = ortho;
    return cam;
  }
};

void ExpectNear(Vector3 a, Vector3 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST_F(CameraTest, KnownPointsLandOnTheCentreAndTheEdgesOfTheView) {
  Camera* cam = Make({0, 0, 0}, {0, 0, 0});
  float top = 10 * std::tan(30 * kDeg2Rad);  // half of the 60 degree view at 10 units
  struct Case {
    Vector3 world, viewport;
  };
  // At 10 units the view's half height is 10 * tan(30°) = 5.77, and its half width is 16/9 of
  // that. At 20 units the half height doubles to 11.55, so the same y lies halfway from the centre
  // to the top edge, at 0.75. The z of a viewport point is its distance in world units.
  const Case cases[] = {
      {{0, 0, 10}, {0.5f, 0.5f, 10}},
      {{0, top, 10}, {0.5f, 1, 10}},
      {{-top * 16 / 9, -top, 10}, {0, 0, 10}},
      {{0, top, 20}, {0.5f, 0.75f, 20}},
  };
  for (const Case& c : cases) ExpectNear(cam->WorldToViewportPoint(c.world), c.viewport, 1e-4f);
  ExpectNear(cam->WorldToScreenPoint({0, top, 10}), {960, 1080, 10}, 1e-2f);
  EXPECT_NEAR(cam->aspect(), 16.0f / 9.0f, 1e-5);

  cam->orthographic = true;
  cam->orthographicSize = 4;
  // In an orthographic view the size is the half height at every depth, so y = 4 meets the top
  // edge at 30 units. For y = 2 the result is 0.5 + 2 / 8 = 0.75.
  ExpectNear(cam->WorldToViewportPoint({0, 4, 30}), {0.5f, 1, 30}, 1e-4f);
  ExpectNear(cam->WorldToViewportPoint({0, 2, 3}), {0.5f, 0.75f, 3}, 1e-4f);
}

TEST_F(CameraTest, ProjectionRoundTripsAndRaysPassThroughTheirPoints) {
  struct Case {
    const char* name;
    Vector3 pos, euler;
    bool ortho;
    int w, h;
  };
  const Case cams[] = {
      {"level", {0, 1, -10}, {0, 0, 0}, false, 1920, 1080},
      {"looking down at the arena", {3, 30, -20}, {55, 20, 0}, false, 1280, 960},
      {"rolled", {-5, 2, 4}, {10, 200, 30}, false, 800, 1200},
      {"orthographic", {0, 20, 0}, {90, 0, 0}, true, 1024, 768},
  };
  const Vector3 points[] = {{0, 0, 0}, {2.5f, 1, 3}, {-4, 0.5f, 8}, {1, -2, -1}};
  for (const Case& c : cams) {
    SCOPED_TRACE(c.name);
    Screen::SetSize(c.w, c.h);
    Camera* cam = Make(c.pos, c.euler, c.ortho);
    for (Vector3 p : points) {
      Vector3 s = cam->WorldToScreenPoint(p);
      // The ray checks below need a point beyond the near plane, because t is measured from an
      // origin on that plane and must be positive.
      if (s.z <= cam->nearClipPlane) continue;  // behind the camera
      ExpectNear(cam->ScreenToWorldPoint(s), p, 1e-3f);
      ExpectNear(cam->ViewportToScreenPoint(cam->WorldToViewportPoint(p)), s, 1e-2f);
      Ray r = cam->ScreenPointToRay(s);
      // Unit length makes the dot product below a true distance, so GetPoint(t) can be compared
      // with the point itself.
      EXPECT_NEAR(r.direction.magnitude(), 1, 1e-5);
      // The point lies on the ray, in front of its origin.
      float t = Vector3::Dot(p - r.origin, r.direction);
      EXPECT_GT(t, 0);
      ExpectNear(r.GetPoint(t), p, 1e-3f);
      // The ray starts on the near plane.
      EXPECT_NEAR(Vector3::Dot(r.origin - c.pos, cam->transform()->forward()), cam->nearClipPlane, 1e-4);
    }
    Destroy(cam->gameObject());
    world->Frame();
  }
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  GameObject* other = GameObject::Create("Other");
  other->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* a = Make({}, {});
  Camera* b = Make({}, {});
  // Both cameras qualify, and the one created first wins. Disabling the component or deactivating
  // its object takes a camera out of the choice.
  EXPECT_EQ(Camera::main(), a);
  a->SetEnabled(false);
  EXPECT_EQ(Camera::main(), b);
  b->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
