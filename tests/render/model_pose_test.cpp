// How the window's models move, on a generated character model and without a GL context: a
// change of clip blends over a tenth of a second, the run cycle keeps step with the body's speed,
// and an after-image keeps the pose its body had.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Renderer.h"
#include "engine/World.h"
#include "gl/Model.h"
#include "gl/Pose.h"
#include "support/EngineTest.h"

using namespace tb::app::gl;
using engine::Quaternion;
using engine::Vector3;

namespace {

constexpr const char* kCat = "DynamicLoad/People_2.0/r_cat";

std::unique_ptr<Model> LoadModel(const std::string& name) {
  std::string error;
  auto model = Model::Load(std::string(TB_SOURCE_ROOT) + "/content/Resources/" + name + ".glb", error);
  EXPECT_TRUE(model) << error;
  return model;
}

/// Radians between two rotations.
float Angle(Quaternion a, Quaternion b) {
  float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return 2 * std::acos(std::min(d, 1.0f));
}

float Distance(const std::vector<engine::Matrix4>& a, const std::vector<engine::Matrix4>& b) {
  if (a.size() != b.size()) return 1e9f;
  float most = 0;
  for (size_t j = 0; j < a.size(); ++j)
    for (int k = 0; k < 16; ++k) most = std::max(most, std::fabs(a[j].m[k] - b[j].m[k]));
  return most;
}

class ModelPose : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { cat_ = LoadModel(kCat).release(); }
  static void TearDownTestSuite() {
    delete cat_;
    cat_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(cat_); }
  static inline Model* cat_ = nullptr;
};

TEST_F(ModelPose, AChangeOfClipBlendsFromTheOldPoseToTheNewOneOverATenthOfASecond) {
  const Model& cat = *cat_;
  const ModelClip* idle = cat.FindClip("Idle");
  const ModelClip* run = cat.FindClip("Run");
  ASSERT_TRUE(idle && run && idle != run && idle->name == "Idle" && run->name == "Run");
  PoseTrack track;
  std::vector<NodePose> pose, from, to;
  constexpr float dt = 0.02f;
  constexpr int idleFrames = 17;
  for (int f = 0; f < idleFrames; ++f) track.Advance(cat, {.clip = "Idle", .dt = dt}, pose);
  // Frame k of the run clip: run is k frames in, idle (still playing beneath) idleFrames + k;
  // the run's share of the pose is k * dt / 0.1 s, whole from the fifth frame on.
  const struct {
    int k;
    float share;
  } cases[] = {{1, 0.2f}, {2, 0.4f}, {3, 0.6f}, {4, 0.8f}, {5, 1}, {6, 1}, {9, 1}};
  int k = 0;
  for (const auto& c : cases) {
    while (k < c.k) track.Advance(cat, {.clip = "Run", .dt = dt}, pose), ++k;
    cat.Sample(idle, std::fmod((idleFrames + k) * dt, idle->length), from);
    cat.Sample(run, k * dt, to);
    ASSERT_EQ(pose.size(), from.size());
    int compared = 0;
    for (size_t n = 0; n < pose.size(); ++n) {
      const float whole = Angle(from[n].r, to[n].r);
      if (whole < 0.05f) continue;
      ++compared;
      EXPECT_NEAR(Angle(from[n].r, pose[n].r) / whole, c.share, 0.02f) << "frame " << c.k << ", node " << n;
      EXPECT_NEAR(Angle(pose[n].r, to[n].r) / whole, 1 - c.share, 0.02f) << "frame " << c.k << ", node " << n;
    }
    EXPECT_GE(compared, 2) << "idle and run differ in too few joints at frame " << c.k;
  }
}

TEST_F(ModelPose, TheRunClipPlaysAtTheBodysMeasuredSpeedOverTheGround) {
  const Model& cat = *cat_;
  const ModelClip* run = cat.FindClip("Run");
  ASSERT_TRUE(run && run->name == "Run" && run->length > 0);
  // Speeds in world units per second; at 5 the clip plays at its own pace. A body that stays in
  // place (a model on a stand) runs at the clip's pace too.
  const struct {
    float speed, pace, rate;
  } cases[] = {{0, 1, 1}, {2.5f, 1, 0.5f}, {5, 1, 1}, {7.5f, 1, 1.5f}, {5, 2, 2}, {3.75f, 2, 1.5f}};
  constexpr float dt = 0.02f;
  for (const auto& c : cases) {
    PoseTrack track;
    std::vector<NodePose> pose, expected;
    Vector3 at{};
    auto step = [&] {
      at.x += c.speed * dt;
      track.Advance(cat, {.clip = "Run", .pace = c.pace, .position = at, .dt = dt}, pose);
    };
    for (int f = 0; f < 60; ++f) step();  // the measured speed settles
    EXPECT_NEAR(track.speed(), c.speed, 0.01f) << c.speed;
    float played = 0;
    for (int f = 0; f < 40; ++f) {
      float before = track.time();
      step();
      played += std::fmod(track.time() - before + run->length, run->length);
      cat.Sample(run, track.time(), expected);
      for (size_t n = 0; n < pose.size(); ++n) ASSERT_LT(Angle(pose[n].r, expected[n].r), 0.01f) << "node " << n;
    }
    EXPECT_NEAR(played / (40 * dt), c.rate, 0.01f) << "speed " << c.speed << ", pace " << c.pace;
  }
}

class StillPose : public tbtest::EngineTest {};

TEST_F(StillPose, AnAfterImageKeepsThePoseItsBodyHadWhenItWasFirstDrawnWhileTheBodyRunsOn) {
  auto cat = LoadModel(kCat);
  ASSERT_TRUE(cat);
  engine::GameObject* body = engine::GameObject::Create("body");
  auto* animator = body->AddComponent<engine::Animator>();
  animator->controllerPath = "Anim/Person";
  auto* look = engine::GameObject::Create("Mesh", body->transform())->AddComponent<engine::SkinnedMeshRenderer>();
  look->mesh = kCat;
  animator->Play("Run");
  BodyPoses poses;
  for (int f = 0; f < 10; ++f) {
    world->Frame();
    poses.Pose(*look, *cat);
  }
  ASSERT_EQ(animator->currentClip(), "Run");
  world->Frame();
  const std::vector<engine::Matrix4> taken = poses.Pose(*look, *cat);
  auto* copy = engine::GameObject::Create("meshName_1_0")->AddComponent<engine::MeshRenderer>();
  copy->mesh = kCat;
  copy->stillPoseOf = look;
  EXPECT_EQ(Distance(poses.Pose(*copy, *cat), taken), 0);
  float moved = 0;
  for (int f = 0; f < 12; ++f) {
    world->Frame();
    moved = std::max(moved, Distance(poses.Pose(*look, *cat), taken));
    EXPECT_EQ(Distance(poses.Pose(*copy, *cat), taken), 0) << "frame " << f;
  }
  EXPECT_GT(moved, 0.05f) << "the body itself runs on";
  // A copy whose body is gone before it is drawn shows the model as its own renderer would.
  auto* orphan = engine::GameObject::Create("meshName_2_0")->AddComponent<engine::MeshRenderer>();
  orphan->mesh = kCat;
  orphan->stillPoseOf = look;
  engine::Destroy(body);
  world->Frame();
  EXPECT_EQ(poses.Pose(*orphan, *cat).size(), taken.size());
  EXPECT_EQ(Distance(poses.Pose(*copy, *cat), taken), 0);
}

}  // namespace
