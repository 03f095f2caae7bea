// Blocking reads, the scene changes through "Loading" and the asset bundles.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/ConfigManager.h"
#include "config/ErrorConfig.h"
#include "config/SkinConfig.h"
#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "resources/AssetBundleLoaderMgr.h"
#include "resources/IOCom.h"
#include "resources/Load.h"
#include "resources/LoadingUI.h"
#include "resources/TestAssetBundleLoader.h"
#include "platform/Pomelo.h"
#include "support/GameReset.h"
#include "support/ScriptedTransport.h"
#include "session/ConnectionCenter.h"

namespace {

// A read that finishes after `finishAfter` polls (never when negative), with `text` so far.
class ScriptedRequest : public IOCom::Request {
 public:
  ScriptedRequest(int finishAfter, std::string text, int* polls) : finishAfter_(finishAfter), text_(std::move(text)), polls_(polls) {}
  bool Done() override {
    ++*polls_;
    return finishAfter_ >= 0 && *polls_ > finishAfter_;
  }
  std::string Text() override { return text_; }

 private:
  int finishAfter_;
  std::string text_;
  int* polls_;
};

class IOComReads : public ::testing::Test {
 protected:
  void SetUp() override { engine::Log::SetQuiet(true); }
  void TearDown() override {
    IOCom::Instace().SetRequestFactory({});
    IOCom::Instace().SetSleeper({});
    engine::Log::SetQuiet(false);
  }
  // Virtual milliseconds slept by LoadIO.
  int slept = 0;
  int sleeps = 0;
  void FakeClock() {
    IOCom::Instace().SetSleeper([this](int ms) {
      slept += ms;
      ++sleeps;
    });
  }
};

TEST_F(IOComReads, ASlowReadIsGivenUpAfter200PollsOf100MillisecondsWithWhatArrived) {
  FakeClock();
  int polls = 0;
  IOCom::Instace().SetRequestFactory([&](const std::string&) { return std::make_unique<ScriptedRequest>(-1, "{\"par", &polls); });
  EXPECT_EQ(IOCom::Instace().LoadIO("http://127.0.0.1:9/slow"), "{\"par");
  EXPECT_EQ(sleeps, 200);
  EXPECT_EQ(slept, 20000);
}

TEST_F(IOComReads, AReadThatFinishesInTimeStopsPollingAtOnce) {
  FakeClock();
  int polls = 0;
  IOCom::Instace().SetRequestFactory([&](const std::string&) { return std::make_unique<ScriptedRequest>(3, "whole", &polls); });
  EXPECT_EQ(IOCom::Instace().LoadIO("x"), "whole");
  EXPECT_EQ(sleeps, 3);
}

TEST_F(IOComReads, FilesAreReadByPlainPathAndFileUrlAndAMissingFileGivesEmptyText) {
  FakeClock();
  std::string file = std::string(TB_FIXTURES) + "/config/not_an_object.json";
  struct Case {
    std::string url;
    std::string text;
  } cases[] = {{file, "[1, 2, 3]\n"}, {"file://" + file, "[1, 2, 3]\n"}, {file + ".missing", ""}};
  for (const Case& c : cases) EXPECT_EQ(IOCom::Instace().LoadIO(c.url), c.text) << c.url;
  EXPECT_EQ(sleeps, 0);
}

TEST_F(IOComReads, ASettingsFileSlowerThanTheLimitLeavesTheTablesEmpty) {
  FakeClock();
  tbtest::ResetConfigTables();
  int polls = 0;
  IOCom::Instace().SetRequestFactory([&](const std::string&) { return std::make_unique<ScriptedRequest>(-1, "", &polls); });
  EXPECT_FALSE(ConfigManager::LoadTables("/nowhere"));
  EXPECT_EQ(sleeps, 200);  // the first file only: loading stops there
  tbtest::ResetConfigTables();
}

// ---- scene changes ----

class SceneSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetQuiet(true);
    tbtest::ResetConfigTables();
    // The Login scene's session controller must not reach a server that happens to run here.
    ConnectionCenter::SetClientFactory([] {
      return std::make_unique<tb::pomelo::Client>(std::make_unique<tb::pomelo::ScriptedTransport>());
    });
  }
  void TearDown() override {
    ConnectionCenter::SetClientFactory({});
    for (auto e : {LoadingUI::Event::OnUpenUpOver, LoadingUI::Event::OnCloseUpOver, LoadingUI::Event::UI_CloseDown,
                   LoadingUI::Event::UI_EndLoadingOpen})
      LoadingUI::SetHandler(e, nullptr, {});
    Load::LOADNAME("FightScene");
    tbtest::ResetConfigTables();
    engine::Log::SetQuiet(false);
  }
};

TEST_F(SceneSequence, LoginGoesThroughLoadingToTheLobbyAndTheLobbyThroughLoadingToTheFight) {
  engine::World world;
  std::vector<std::string> seen;
  auto runUntilScene = [&](const std::string& scene) {
    return world.RunUntil([&] {
      std::string now = engine::SceneManager::GetActiveSceneName();
      if (seen.empty() || seen.back() != now) seen.push_back(now);
      return now == scene;
    }, 5.0);
  };

  ASSERT_TRUE(world.LoadSceneNow("Login"));
  world.RunFrames(2);
  // The loader of the first scene has filled the tables before any lookup.
  EXPECT_TRUE(ConfigManager::_loaded);
  EXPECT_TRUE(ErrorConfig::Instance().HaveItem(-50));

  // What the session controller does: keep its canvas, and leave the log-in screen when the
  // cover has closed over it.
  engine::GameObject* canvas = engine::GameObject::Find("Canvas");
  ASSERT_NE(canvas, nullptr);
  engine::DontDestroyOnLoad(canvas);
  LoadingUI* cover = canvas->transform()->Find("Loading")->gameObject()->GetComponent<LoadingUI>();
  ASSERT_NE(cover, nullptr);
  int lobbyCloses = 0, roomCloses = 0;
  LoadingUI::SetHandler(LoadingUI::Event::OnUpenUpOver, cover, [] {
    Load::LOADNAME("MainUI");
    engine::SceneManager::LoadScene("Loading");
  });
  auto standInForTheRoom = [&] {
    LoadingUI::SetHandler(LoadingUI::Event::OnCloseUpOver, cover, [&] {
      ++lobbyCloses;
      Load::LOADNAME("FightScene");
      engine::SceneManager::LoadScene("Loading");
    });
    LoadingUI::SetHandler(LoadingUI::Event::UI_CloseDown, cover, [&] { ++roomCloses; });
  };
  standInForTheRoom();

  cover->OnCloseUpOver();  // not in the lobby: ignored
  EXPECT_EQ(lobbyCloses, 0);
  // The session closes the cover; its animation's end raises the event.
  engine::Animator* ani = cover->GetComponent<engine::Animator>();
  ASSERT_NE(ani, nullptr);
  ani->SetInteger("state", 1);
  ASSERT_TRUE(runUntilScene("MainUI"));
  // The lobby registers its own handlers when it starts; no room is joined here, so the test
  // plays the room's part again.
  world.RunFrames(1);
  standInForTheRoom();

  cover->OnUpenUpOver();  // not on the log-in screen: ignored
  world.RunFrames(3);
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "MainUI");
  ani->SetInteger("state", 2);  // the lobby opens the cover, which closes the room window
  world.RunFor(1.0);
  EXPECT_EQ(roomCloses, 1);

  ani->SetInteger("state", 1);  // the countdown's end closes the cover again
  ASSERT_TRUE(runUntilScene("FightScene"));
  EXPECT_EQ(lobbyCloses, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"Login", "Loading", "MainUI", "Loading", "FightScene"}));

  // The canvas survived both loads; the fight scene's objects are there.
  EXPECT_NE(engine::GameObject::Find("Canvas/Loading"), nullptr);
  EXPECT_NE(engine::GameObject::FindWithTag("MainCamera"), nullptr);
  // The tables were loaded once and not doubled by anything since.
  EXPECT_EQ(SkinConfig::Instance().GetAll().size(), 12u);
}

TEST_F(SceneSequence, AHandlerWhoseOwnerIsGoneIsNotCalled) {
  engine::World world;
  ASSERT_TRUE(world.LoadSceneNow("Login"));
  engine::GameObject* owner = engine::GameObject::Create("Owner");
  auto* ownerComponent = owner->AddComponent<Load>();
  int calls = 0;
  LoadingUI::SetHandler(LoadingUI::Event::UI_EndLoadingOpen, ownerComponent, [&] { ++calls; });
  LoadingUI cover;
  engine::Destroy(owner);
  world.RunFrames(1);
  cover.UI_EndLoadingOpen();
  EXPECT_EQ(calls, 0);
}

// ---- asset bundles ----

class Bundles : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetQuiet(true);
    holder = engine::GameObject::Create("Bundles");
    mgr = holder->AddComponent<AssetBundleLoaderMgr>();
    mgr->m_assetPath = std::string(TB_FIXTURES) + "/bundles";
  }
  void TearDown() override { engine::Log::SetQuiet(false); }

  // Loads `name` and runs frames until the callback came.
  const engine::Template* LoadNow(const std::string& name, bool* called = nullptr) {
    bool done = false;
    const engine::Template* out = nullptr;
    mgr->LoadAssetBundle(name, [&](const engine::Template* t) {
      done = true;
      out = t;
    });
    world.RunUntil([&] { return done; }, 2.0);
    if (called) *called = done;
    return out;
  }

  engine::World world;
  engine::GameObject* holder = nullptr;
  AssetBundleLoaderMgr* mgr = nullptr;
};

TEST_F(Bundles, AnObjectWithoutDependenciesTakesTheManifestAndItsOwnBundle) {
  EXPECT_EQ(AssetBundleLoaderMgr::GetRuntimePlatform(), "Linux");
  const engine::Template* panel = LoadNow("ui/panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->name(), "panel");
  EXPECT_EQ(mgr->BundleReads(), 2);
}

TEST_F(Bundles, DependenciesAreReadFirstIncludingTheirOwnDependencies) {
  const engine::Template* hit = LoadNow("fx/hit");
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->name(), "hit");
  EXPECT_EQ(mgr->BundleReads(), 4);  // manifest, base, extra, hit
  engine::GameObject* copy = engine::Instantiate(*hit);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->transform()->Find("Spark"), nullptr);
}

TEST_F(Bundles, AMissingBundleOrAssetOrManifestGivesNothing) {
  struct Case {
    const char* name;
    std::string folder;
  } cases[] = {
      {"ui/broken", std::string(TB_FIXTURES) + "/bundles"},   // its dependency is missing
      {"ui/nothing", std::string(TB_FIXTURES) + "/bundles"},  // not a bundle at all
      {"ui/panel", std::string(TB_FIXTURES) + "/config"},     // no manifest in that folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mgr->m_assetPath = c.folder;
    bool called = false;
    EXPECT_EQ(LoadNow(c.name, &called), nullptr);
    EXPECT_TRUE(called);
  }
}

TEST_F(Bundles, ThePoolPreloadsItsListAndAPoolHitReadsNoBundle) {
  engine::LogCapture log;
  auto* pool = holder->AddComponent<TestAssetBundleLoader>();
  pool->_addPrefab = {"ui/panel", "fx/hit"};
  ASSERT_TRUE(world.RunUntil([&] { return log.Contains("all finished"); }, 2.0));
  EXPECT_EQ(TestAssetBundleLoader::Instance(), pool);
  EXPECT_TRUE(pool->Pooled("panel"));
  EXPECT_TRUE(pool->Pooled("hit"));
  int reads = mgr->BundleReads();

  engine::GameObject* parent = engine::GameObject::Create("Parent");
  engine::GameObject* got = nullptr;
  pool->AddLoad("ui/panel", parent->transform(), [&](engine::GameObject* g) { got = g; });
  ASSERT_NE(got, nullptr);  // handed out at once
  EXPECT_EQ(mgr->BundleReads(), reads);
  EXPECT_EQ(got->transform()->parent(), parent->transform());
  EXPECT_TRUE(got->activeInHierarchy());
  EXPECT_NE(got->transform()->Find("Title"), nullptr);
}

TEST_F(Bundles, APoolMissLoadsTheBundleAndPoolsTheCopy) {
  auto* pool = holder->AddComponent<TestAssetBundleLoader>();
  world.RunFrames(1);
  engine::GameObject* parent = engine::GameObject::Create("Parent");
  engine::GameObject* got = nullptr;
  pool->AddLoad("fx/hit", parent->transform(), [&](engine::GameObject* g) { got = g; });
  ASSERT_TRUE(world.RunUntil([&] { return got != nullptr; }, 2.0));
  EXPECT_EQ(got->transform()->parent(), parent->transform());
  EXPECT_TRUE(pool->Pooled("hit"));
  int reads = mgr->BundleReads();
  engine::GameObject* second = nullptr;
  pool->AddLoad("other/hit", parent->transform(), [&](engine::GameObject* g) { second = g; });
  EXPECT_NE(second, nullptr);  // same name after the last "/": a pool hit
  EXPECT_EQ(mgr->BundleReads(), reads);
}

}  // namespace
