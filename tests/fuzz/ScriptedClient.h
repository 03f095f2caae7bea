#pragma once
// A client world on the "Login" scene whose session talks to scripted transports (one for each
// connection it makes), for the fuzz targets that drive the game's handlers with what a server
// could say.
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/Log.h"
#include "engine/World.h"
#include "session/ConnectionCenter.h"
#include "support/ScriptedTransport.h"

struct ScriptedClient {
  std::vector<tb::pomelo::ScriptedTransport*> transports;  ///< every connection's, oldest first; owned by the session
  std::unique_ptr<engine::World> world;

  ScriptedClient() {
    engine::Log::SetQuiet(true);
    ConnectionCenter::SetClientFactory([this] {
      auto net = std::make_unique<tb::pomelo::ScriptedTransport>();
      transports.push_back(net.get());
      return std::make_unique<tb::pomelo::Client>(std::move(net));
    });
    engine::EngineOptions options;
    options.clock = engine::ClockMode::Virtual;
    options.seed = 7;
    options.deviceId = "fuzz-device";
    world = std::make_unique<engine::World>(options);
    if (!world->LoadSceneNow("Login")) std::abort();
  }
};
