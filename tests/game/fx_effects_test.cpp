// The presentation effects on the virtual clock: after-images, glow, vignette, sprite sheets and
// the small helpers of effect templates. None of them changes game state; these tests read the
// renderer and camera fields the window draws.
#include <gtest/gtest.h>

#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/World.h"
#include "fx/AfterImage.h"
#include "fx/MLAnimationEvent.h"
#include "fx/MLAutoAnimation.h"
#include "fx/MeshAnime.h"
#include "fx/ShaderGlow.h"
#include "fx/TimeDestory.h"
#include "fx/Vignette.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

class FxTest : public tbtest::EngineTest {
 protected:
  // Looks at root objects, not at their children. Objects already marked for destruction are left
  // out even while they are still listed.
  int CountNamed(const std::string& prefix) const {
    int n = 0;
    for (GameObject* r : world->roots())
      if (r->name.rfind(prefix, 0) == 0 && !r->isDestroying()) ++n;
    return n;
  }
};

TEST_F(FxTest, AfterImageLeavesACopyPerRendererEveryTenthOfASecondAndKeepsTwoGroups) {
  GameObject* body = GameObject::Create("Body");
  body->AddComponent<SkinnedMeshRenderer>()->mesh = "Capsule";
  GameObject::Create("Head", body->transform())->AddComponent<SkinnedMeshRenderer>()->mesh = "Sphere";
  auto* trail = body->AddComponent<AfterImage>();
  world->Frame();
  ASSERT_EQ(trail->_renderList.size(), 2u);
  size_t most = 0;
  for (int frame = 0; frame < 60; ++frame) {
    body->transform()->SetPosition({frame * 0.1f, 0, 0});
    world->Frame();
    most = std::max(most, trail->_meshGoList.size());
    // Two renderers, so each group adds two copies: one group gives 2 objects, two give 4.
    // Checking after each frame shows that trimmed groups leave no objects behind.
    EXPECT_EQ(CountNamed("meshName_"), static_cast<int>(2 * trail->_meshGoList.size()));
  }
  EXPECT_EQ(most, 2u) << "trimmed to two groups as soon as a third is made";
  // One second at 60 frames: a snapshot every 0.1 s of accumulated frame time (seven frames).
  EXPECT_GE(trail->num, 8);
  // 60 frames at one snapshot per seven give 8; the upper bound leaves room for exactly ten tenths
  // of a second.
  EXPECT_LE(trail->num, 10);
  GameObject* copy = trail->_meshGoList.back()[0].get();
  EXPECT_EQ(copy->GetComponent<MeshRenderer>()->material, AfterImage::kMaterial);
  EXPECT_EQ(copy->GetComponent<MeshRenderer>()->mesh, "Capsule");
  // The window draws each copy in the pose its body's renderer had when the copy was made.
  EXPECT_EQ(copy->GetComponent<MeshRenderer>()->stillPoseOf.get(), body->GetComponent<SkinnedMeshRenderer>());
  EXPECT_EQ(trail->_meshGoList.back()[1]->GetComponent<MeshRenderer>()->stillPoseOf.get(),
            body->transform()->GetChild(0)->GetComponent<SkinnedMeshRenderer>());
  // The copies are roots of their own, not children of the body, so removing the component has to
  // take them along.
  Destroy(trail);
  world->Frame();
  EXPECT_EQ(CountNamed("meshName_"), 0);
}

TEST_F(FxTest, GlowLightsTheEnabledRenderersAndGivesBackTheirOwnGlow) {
  GameObject* body = GameObject::Create("Body");
  auto* skin = body->AddComponent<SkinnedMeshRenderer>();
  auto* eye = GameObject::Create("Eye", body->transform())->AddComponent<MeshRenderer>();
  // A glow of its own, so that giving it back can be told apart from resetting to 0. The renderers
  // are prepared before ShaderGlow is added, because adding it lights them at once, with no frame
  // in between.
  eye->glow = 0.3f;
  auto* off = GameObject::Create("Off", body->transform())->AddComponent<MeshRenderer>();
  off->SetEnabled(false);
  auto* glow = body->AddComponent<ShaderGlow>();
  EXPECT_TRUE(glow->highlighted);
  EXPECT_EQ(glow->lastColor, glow->glowColor);
  EXPECT_EQ(skin->glow, ShaderGlow::kLit);
  EXPECT_EQ(eye->glow, ShaderGlow::kLit);
  EXPECT_EQ(off->glow, 0);
  glow->SetEnabled(false);
  EXPECT_FALSE(glow->highlighted);
  EXPECT_EQ(skin->glow, 0);
  EXPECT_FLOAT_EQ(eye->glow, 0.3f);
}

TEST_F(FxTest, VignetteRisesToOnePointTwoAndCloseFadesItOutAndSwitchesItOff) {
  GameObject* go = GameObject::Create("Cam");
  auto* cam = go->AddComponent<Camera>();
  auto* v = go->AddComponent<Vignette>();
  v->_color = {1, 0, 0, 1};
  v->_color1 = {0, 1, 0, 1};
  world->Frame();
  float last = 0;
  // Each of these 23 frames must still raise the power, so the rise cannot reach its top earlier;
  // five more bring it to kOpen.
  for (int frame = 0; frame < 23; ++frame) {
    world->Frame();
    EXPECT_GT(v->VignettePower, last);
    last = v->VignettePower;
  }
  world->RunFrames(5);
  EXPECT_FLOAT_EQ(v->VignettePower, Vignette::kOpen);
  EXPECT_TRUE(cam->vignette);
  EXPECT_FLOAT_EQ(cam->vignettePower, Vignette::kOpen);
  EXPECT_NE(cam->vignetteColor, v->_color) << "the colour cycles";
  v->Close();
  // The fade ends between the 23rd and the 25th frame after Close. At its end the component
  // disables itself and the camera's flag is cleared.
  world->RunFrames(23);
  EXPECT_TRUE(v->enabled());
  EXPECT_GT(v->VignettePower, 0);
  world->RunFrames(2);
  EXPECT_FALSE(v->enabled());
  EXPECT_EQ(v->VignettePower, 0);
  EXPECT_FALSE(cam->vignette);
}

TEST_F(FxTest, SpriteSheetStepsThroughItsCells) {
  GameObject* go = GameObject::Create("Fx");
  go->AddComponent<MeshRenderer>()->material = "fx";
  auto* anime = go->AddComponent<MeshAnime>();
  anime->uvX = 4;
  anime->uvY = 2;
  anime->animeSpeed = 8;  // cells per second
  world->Frame();
  EXPECT_EQ(anime->thisMaterial, "fx");
  struct Case {
    float timer;
    Vector2 offset;
  };
  // Cell n: ((n mod 4) / 4, 1 - 1/2 - (n div 4) / 2); eight cells a second, wrapping.
  const std::vector<Case> cases = {{0.01f, {0, 0.5f}}, {0.13f, {0.25f, 0.5f}}, {0.51f, {0, 0}},
                                   {0.88f, {0.75f, 0}}, {1.01f, {0, 0.5f}}};
  for (const Case& c : cases) {
    // The frame adds deltaTime to the timer, so it is set that much lower to land on c.timer. At
    // 0.51 s and eight cells a second, 4.08 gives cell 4: column 0, row 1, offset (0, 0). At 1.01
    // s, 8.08 wraps to cell 0.
    anime->timer = c.timer - Time::deltaTime();
    world->Frame();
    EXPECT_FLOAT_EQ(anime->mainTextureScale.x, 0.25f);
    EXPECT_FLOAT_EQ(anime->mainTextureScale.y, 0.5f);
    EXPECT_FLOAT_EQ(anime->mainTextureOffset.x, c.offset.x) << c.timer;
    EXPECT_FLOAT_EQ(anime->mainTextureOffset.y, c.offset.y) << c.timer;
  }
  // Played once: after the last cell the offset stays at initOffset.
  anime->onceFlg = true;
  anime->initOffset = {0.5f, 0.5f};
  anime->timer = 0.9f;
  world->Frame();
  world->Frame();
  EXPECT_EQ(anime->mainTextureOffset, (Vector2{0.5f, 0.5f}));
  // Deactivating puts the sheet back to a zero offset, not to initOffset, and clears the timer.
  go->SetActive(false);
  EXPECT_EQ(anime->timer, 0);
  EXPECT_EQ(anime->mainTextureOffset, (Vector2{0, 0}));
}

TEST_F(FxTest, AnimationEventsShowNamedChildrenAndTheTimedHelperDestroysItsObject) {
  GameObject* root = GameObject::Create("Effect");
  auto* events = root->AddComponent<MLAnimationEvent>();
  // Spark is inactive and two levels down, so ShowGameObject has to search below the direct
  // children and include inactive objects.
  GameObject* spark = GameObject::Create("Spark", GameObject::Create("Inner", root->transform())->transform());
  spark->SetActive(false);
  auto* animator = spark->AddComponent<Animator>();
  AnimationClip idle, burst;
  idle.name = "Idle";
  idle.loop = true;
  burst.name = "Burst";
  burst.length = 0.5f;
  animator->clips = {idle, burst};
  // Idle comes first in the clip list; seeing Burst after a frame shows that MLAutoAnimation chose
  // the clip by name once its object was shown.
  spark->AddComponent<MLAutoAnimation>()->AnimationName = "Burst";
  events->ShowGameObject("Spark");
  EXPECT_TRUE(spark->activeSelf());
  world->Frame();
  EXPECT_EQ(animator->currentClip(), "Burst");
  events->ShowGameObject("");  // nothing
  Log::SetQuiet(true);
  // An unknown name and EnableCollider must simply return; the log is silenced around them.
  events->ShowGameObject("Missing");
  events->EnableCollider();
  Log::SetQuiet(false);

  GameObject* shortLived = GameObject::Create("Short");
  shortLived->AddComponent<TimeDestory>();
  // The object is still there after 0.9 s and gone after 1.1 s, which brackets the default
  // lifetime of TimeDestory.
  world->RunFor(0.9);
  EXPECT_FALSE(shortLived->isDestroying());
  world->RunFor(0.2);
  EXPECT_EQ(CountNamed("Short"), 0);
}

}  // namespace
