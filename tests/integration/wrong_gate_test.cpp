// Config.json naming something other than the game's gate: the client says what it found at
// the address, what to change, and ends (with --give-up-after) with a failing status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "integration/support/SessionRig.h"

using namespace tbit;

namespace {

class WrongGate : public ServerSuite<WrongGate> {};

struct GateCase {
  const char* name;
  int port;               ///< the "PORT" of Config.json; 0: a port nothing listens on
  const char* cause;      ///< what the client must say it found
};

}  // namespace

TEST_F(WrongGate, EachWrongAddressIsNamedWithItsCauseAndTheSettingToChange) {
  const GateCase cases[] = {
      {"nothing listening", 0, "(nothing listens at the gate 127.0.0.1:"},
      {"the analytics collector's HTTP port", server->portBase + LocalServer::kCollectorPortOffset,
       " is not the game's gate: what answers there does not speak the game protocol, an HTTP server perhaps"},
      {"the connector's port", server->portBase + 10, " is not the gate (a connector perhaps)"},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int port = c.port ? c.port : tbtest::FreePort();
    ASSERT_NE(port, 0);
    const auto assets = server->dir.path() / ("assets-" + std::to_string(port));
    std::filesystem::create_directories(assets);
    std::filesystem::create_symlink(std::string(TB_SOURCE_ROOT) + "/content/StreamingAssets/Config", assets / "Config");
    std::ofstream(assets / "Config.json") << R"({"IP": "127.0.0.1", "PORT": )" << port << "}";
    LiveClient client(*server, "wrong-gate", {}, [&](const std::string& folder, const std::string& log) {
      return std::vector<std::string>{TB_CLIENT_BINARY, "--headless", "--persistent-data", folder + "/data", "--log", log,
                                      "--streaming-assets", assets.string(), "--give-up-after", "2", "--quit-after", "30"};
    });
    EXPECT_EQ(WaitExit(client.pid, std::chrono::seconds(30)), 3);
    client.pid = -1;
    const std::string out = ReadFile(client.base + "/stderr.txt");
    const std::string address = "127.0.0.1:" + std::to_string(port);
    EXPECT_NE(out.find(c.cause), std::string::npos) << out;
    EXPECT_NE(out.find(address), std::string::npos) << out;
    // Where to change it, and how to start the right server.
    EXPECT_NE(out.find("\"IP\" and \"PORT\" in Config.json"), std::string::npos) << out;
    EXPECT_NE(out.find("TB_PORT_BASE"), std::string::npos) << out;
    if (!c.port) {
      EXPECT_NE(out.find("scripts/server start"), std::string::npos) << out;
    }
    EXPECT_NE(out.find("tilebrawl: giving up after 2 s without a game server"), std::string::npos) << out;
  }
}
