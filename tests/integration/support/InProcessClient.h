#pragma once
// A client world inside the test process on the real clock, against the real local server,
// for tests that need to read or press the client's UI. Resets the game's singletons around
// each test and writes the engine log to a file beside the server's data.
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

class InProcessClient : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetQuiet(true);
    Reset();
    logPath = server.dir.str() + "/client-in-process.log";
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
    o.streamingAssetsPath = server.StreamingAssets();
    o.persistentDataPath = server.dir.str() + "/client";
    o.deviceId = device;
    o.seed = seed;
    world = std::make_unique<engine::World>(o);
    ASSERT_TRUE(world->LoadSceneNow("Login"));
  }

  LocalServer server;
  std::unique_ptr<engine::World> world;
  std::string logPath;
};

}  // namespace tbit
