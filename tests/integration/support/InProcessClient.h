#pragma once
// A client world inside the test process on the real clock, against the real local server,
// for tests that need to read or press the client's UI. Resets the game's singletons around
// each test and writes the engine log to a file beside the server's data. The suite's tests
// share one server (ServerSuite).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/ConfigManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "integration/support/SessionRig.h"
#include "resources/Load.h"
#include "resources/LoadingUI.h"
#include "session/UserInfo.h"
#include "session/VertionConfig.h"
#include "support/GameReset.h"

namespace tbit {

template <class Suite>
class InProcessClient : public ServerSuite<Suite> {
 protected:
  using ServerSuite<Suite>::server;

  void SetUp() override {
    ServerSuite<Suite>::SetUp();
    engine::Log::SetQuiet(true);
    Reset();
    // Each test its own client folder and log: the server outlives the test.
    clientDir = server->dir.str() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    logPath = clientDir + ".log";
    engine::Log::SetFile(logPath);
  }
  void TearDown() override {
    world.reset();
    engine::Log::SetFile("");
    Reset();
    engine::Log::SetQuiet(false);
  }
  static void Reset() {
    UserInfo::Instance() = UserInfo{};
    VertionConfig::Instance() = VertionConfig{};
    tbtest::ResetConfigTables();
    Load::LOADNAME("FightScene");
    for (auto e : {LoadingUI::Event::OnUpenUpOver, LoadingUI::Event::OnCloseUpOver, LoadingUI::Event::UI_CloseDown,
                   LoadingUI::Event::UI_EndLoadingOpen})
      LoadingUI::SetHandler(e, nullptr, {});
  }
  /// A fresh client run for `device`, started at the log-in scene.
  void StartClient(const std::string& device, uint64_t seed) {
    world.reset();
    Reset();
    engine::EngineOptions o;
    o.clock = engine::ClockMode::Real;
    o.contentRoot = std::string(TB_SOURCE_ROOT) + "/content";
    o.streamingAssetsPath = server->StreamingAssets();
    o.persistentDataPath = clientDir;
    o.deviceId = device;
    o.seed = seed;
    world = std::make_unique<engine::World>(o);
    ASSERT_TRUE(world->LoadSceneNow("Login"));
  }

  std::unique_ptr<engine::World> world;
  std::string clientDir;  ///< this test's stored settings
  std::string logPath;    ///< this test's engine log
};

}  // namespace tbit
