#pragma once
// The session controller in the real "Login" scene on the virtual clock, over a scripted
// protocol transport: the test plays the gate, the connector and the city.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/ConfigManager.h"
#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "match/Logic.h"
#include "platform/Pomelo.h"
#include "support/GameReset.h"
#include "support/ScriptedTransport.h"
#include "resources/Load.h"
#include "resources/LoadingUI.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"
#include "session/UserInfo.h"
#include "session/VertionConfig.h"
#include "support/EngineTest.h"

namespace sessiontest {

using tb::Json;
using namespace tb::pomelo;

/// A request the client sent, decoded.
struct Sent {
  std::uint32_t id = 0;
  std::string route;
  Json body;
};

class SessionTest : public ::testing::Test {
 protected:
  static constexpr const char* kDevice = "device-42";

  /// Config.json of the run; tests override it before Start.
  std::string configText = R"({"VersionShow": "9.8.7", "IP": "10.1.2.3", "PORT": 3014})";

  void SetUp() override {
    engine::Log::SetQuiet(true);
    ResetSingletons();
    std::filesystem::create_symlink(std::string(TB_SOURCE_ROOT) + "/content/StreamingAssets/Config", assets.path() / "Config");
    ConnectionCenter::SetClientFactory([this] {
      auto transport = std::make_unique<ScriptedTransport>();
      transports.push_back(transport.get());
      return std::make_unique<Client>(std::move(transport));
    });
  }

  void TearDown() override {
    world.reset();
    ConnectionCenter::SetClientFactory({});
    ResetSingletons();
    engine::Log::SetQuiet(false);
  }

  static void ResetSingletons() {
    UserInfo::Instance() = UserInfo{};
    VertionConfig::Instance() = VertionConfig{};
    ConnectionCenter::_reloginBackoff = 0;
    ConnectionCenter::_offlineSince = 0;
    ConnectionCenter::_offlineReason.clear();
    ConnectionCenter::_everLoggedIn = false;
    Room::_roomId.clear();
    Logic::_posDic.clear();
    Logic::_condition = 0;
    Logic::_jumpNum = 0;
    Load::LOADNAME("FightScene");
    tbtest::ResetConfigTables();
    for (auto e : {LoadingUI::Event::OnUpenUpOver, LoadingUI::Event::OnCloseUpOver, LoadingUI::Event::UI_CloseDown,
                   LoadingUI::Event::UI_EndLoadingOpen})
      LoadingUI::SetHandler(e, nullptr, {});
  }

  /// Writes Config.json, creates the world and loads "Login" (the controller starts and connects).
  void Start() {
    if (configText.empty()) {
      std::ofstream(assets.path() / "Config.json").close();
    } else {
      std::ofstream(assets.path() / "Config.json") << configText;
    }
    auto options = tbtest::VirtualOptions();
    options.streamingAssetsPath = assets.str();
    options.deviceId = kDevice;
    world = std::make_unique<engine::World>(options);
    ASSERT_TRUE(world->LoadSceneNow("Login"));
    ASSERT_NE(Center(), nullptr);
  }

  ConnectionCenter* Center() const { return ConnectionCenter::Instance(); }
  ScriptedTransport* Net() const { return transports.empty() ? nullptr : transports.back(); }

  void Frames(int n = 1) { world->RunFrames(n); }

  /// Decodes what the client wrote since the last call; keeps the requests only.
  std::vector<Sent> TakeRequests() {
    std::vector<Sent> out;
    std::string bytes = Net()->TakeSent();
    std::vector<PackageView> packages;
    DecodePackages(bytes, packages);
    for (auto& p : packages) {
      if (p.type != PackageType::Data) continue;
      WireMessage m;
      if (DecodeMessage(p.body, m) != WireError::None || m.type != MessageType::Request) continue;
      out.push_back({m.id, m.route, Json::parse(m.body)});
    }
    for (auto& r : out) requests.push_back(r);
    return out;
  }

  /// Runs frames until the client has sent a request on `route`; fails the test otherwise.
  Sent Expect(const std::string& route, int maxFrames = 10) {
    for (int i = 0; i <= maxFrames; ++i) {
      for (auto& r : pending)
        if (r.route == route) {
          Sent found = r;
          std::erase_if(pending, [&](const Sent& s) { return s.id == found.id; });
          return found;
        }
      for (auto& r : TakeRequests()) pending.push_back(r);
      if (std::any_of(pending.begin(), pending.end(), [&](const Sent& s) { return s.route == route; })) continue;
      Frames();
    }
    ADD_FAILURE() << "no request on " << route;
    return {};
  }

  /// True when no request on `route` is sent within a few frames.
  bool NoRequest(const std::string& route, int frames = 5) {
    Frames(frames);
    for (auto& r : TakeRequests()) pending.push_back(r);
    return std::none_of(pending.begin(), pending.end(), [&](const Sent& s) { return s.route == route; });
  }

  void Respond(const Sent& request, const Json& body) {
    Net()->Deliver(EncodePackage(PackageType::Data,
                                 EncodeMessage({MessageType::Response, request.id, false, 0, "", body.dump()})));
  }

  void Push(const std::string& route, const Json& body) {
    Net()->Deliver(EncodePackage(PackageType::Data, EncodeMessage({MessageType::Push, 0, false, 0, route, body.dump()})));
  }

  /// The stream comes up and the handshake is answered; the client's handshake callback runs
  /// at the next frame.
  void AcceptAndHandshake() {
    Net()->AcceptConnection();
    Frames();  // connected callback: the client sends its handshake
    Net()->TakeSent();
    Net()->Deliver(EncodePackage(PackageType::Handshake, R"({"code":200,"sys":{}})"));
  }

  static Json EntryByDevice() {
    return {{"code", 200}, {"name", "Player10001"}, {"password", "0f1e2d"}, {"resServerHost", "127.0.0.1"},
            {"resServerPort", 3080}, {"resPath", "res"}, {"versionPaht", "version"}};
  }
  static Json QueryEntry() { return {{"code", 200}, {"host", "127.0.0.7"}, {"port", "3150"}, {"uid", "10001"}}; }
  static Json PlayerInfo() {
    return {{"code", 200},
            {"uid", "10001"},
            {"name", "Player10001"},
            {"gold", 500},
            {"role", Json::array({{{"roleId", 0}, {"skin", {100}}}, {{"roleId", 1}, {"skin", {200, 203}}}})},
            {"useRole", 1},
            {"useSkin", 203}};
  }

  /// Plays gate and connector up to the entry response; the next request is getPlayerInfo.
  void LogInUpToPlayerInfo() {
    AcceptAndHandshake();
    Respond(Expect("gate.gateHandler.getEntryByDevice"), EntryByDevice());
    Respond(Expect("gate.gateHandler.queryEntry"), QueryEntry());
    Frames();
    AcceptAndHandshake();
    Respond(Expect("connector.entryHandler.entry"), {{"code", 200}, {"uid", "10001"}});
  }

  /// The whole log-in with `info` as the account's body.
  void LogIn(const Json& info = PlayerInfo()) {
    LogInUpToPlayerInfo();
    Respond(Expect("city.cityHandler.getPlayerInfo"), info);
    Frames();
  }

  engine::GameObject* Child(const std::string& path) const {
    engine::Transform* t = Center()->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  std::string TextAt(const std::string& path) const {
    engine::GameObject* go = Child(path);
    engine::Text* text = go ? go->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "<no text>";
  }
  bool WarnShown() const { return Child("Warn")->activeSelf(); }
  bool LoginScreenLeaving() const {
    return Center()->_loginHide && Center()->_loginHide->enabled() && Center()->_loadAni->GetInteger("state") == 1;
  }

  tbtest::TempDir assets;
  std::unique_ptr<engine::World> world;
  std::vector<ScriptedTransport*> transports;
  std::vector<Sent> requests;
  std::vector<Sent> pending;
  engine::LogCapture log;
};

}  // namespace sessiontest
