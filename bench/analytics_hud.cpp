// What the game thread pays for an analytics event (no collector, and a collector that is down),
// and for a frame of the fight HUD with five off-screen markers and five time rounds.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "character/Person.h"
#include "config/ConfigManager.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "match/hud/FightUI.h"
#include "platform/Analytics.h"
#include "room/Room.h"
#include "engine/World.h"

namespace {

/// A fresh folder for one benchmark's spool file.
std::string SpoolDir() {
  // The process id keeps benchmark runs at the same time apart. Within one process the path
  // repeats, so it is emptied first and the second case does not start on the first one's spool.
  auto dir = std::filesystem::temp_directory_path() / ("tilebrawl-bench-analytics-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

/// A loopback port nobody listens on (bound for a moment, then released).
int ClosedPort() {
  // The port in the address is left at 0, which lets the kernel pick a free one; getsockname then
  // reads which it was. The socket never listens.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// Times just the OnEvent call as the caller sees it: starting the session, the flush and the
// clean-up lie outside the measured loop. Argument 1 sets a collector address that refuses
// connections, argument 0 leaves the option at its default.
void BM_AnalyticsEvent(benchmark::State& state) {
  const std::string dir = SpoolDir();
  tb::AnalyticsSink::Options o;
  o.spoolPath = dir + "/analytics.jsonl";
  if (state.range(0) == 1) o.collectorUrl = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/events";
  {
    // The inner block destroys the sink before its spool folder is removed.
    tb::AnalyticsSink sink(o);
    sink.StartSession("7f3c2a9e4b1d4c8e9a6f0b2d5e8c1a47", "bench", "dev-bench");
    for (auto _ : state)
      sink.OnEvent("EndInfo1", {{"deadTimes", 1}, {"actGhost", 2}, {"actGhostTime", 3.5}, {"droped", 4}, {"hitbyRocket", 5},
                                {"hitByTrap", 6}, {"hitByDoughunt", 7}, {"reDroped", 8}});
    sink.Flush(std::chrono::seconds(5));
  }
  std::filesystem::remove_all(dir);
  state.SetLabel(state.range(0) == 1 ? "collector down" : "no collector");
}
// A fixed count gives both cases the same 20000 events, so their spools are comparable.
BENCHMARK(BM_AnalyticsEvent)->Arg(0)->Arg(1)->Iterations(20000);

void BM_HudFrame(benchmark::State& state) {
  engine::Log::SetQuiet(true);
  engine::EngineOptions options;
  options.contentRoot = std::string(TB_SOURCE_ROOT) + "/content";
  options.seed = 1;
  engine::World world(options);
  ConfigManager::LoadTables(world.options().streamingAssetsPath);
  engine::Screen::SetSize(2730, 1536);
  Room* room = engine::GameObject::Create("Room")->AddComponent<Room>();
  engine::GameObject* cam = engine::GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  cam->transform()->SetPosition({0, 0, -20});
  cam->AddComponent<engine::Camera>();
  FightUI* hud = engine::Instantiate(*engine::Resources::LoadTemplate("DynamicLoad/UI_2.0/FightUI"))->GetComponent<FightUI>();
  world.Frame();
  hud->InitShow();
  // Number 0 is the local player at the origin, in the camera's line of sight. The others spread
  // out around it: i = 1 stands at (-50, 40), i = 2 at (-20, -40), i = 5 at (70, 40).
  for (int i = 0; i < 6; ++i) {
    const std::string uid = "p" + std::to_string(i);
    engine::GameObject* go = engine::GameObject::Create(uid);
    go->transform()->SetPosition(i == 0 ? engine::Vector3{} : engine::Vector3{-80.0f + 30 * i, 40.0f * (i % 2 ? 1 : -1), 0});
    Person* p = go->AddComponent<Person>();
    room->_personDic[uid] = Room::STUUIPERSONINFO(go, 0, 101, true, uid, i, p);
    if (i == 0) room->Self(p);
    else hud->ShowTimeRound(go, 1e6f, uid, {});
  }
  // Lets the scene run for a while before timing, so first-time work stays out of the result.
  world.RunFor(1);
  for (auto _ : state) world.Frame();
  // Read after the loop, these counts show whether the measured frames really carried the intended
  // markers and rounds.
  state.counters["markers"] = static_cast<double>(hud->_sighDic.size());
  state.counters["rounds"] = static_cast<double>(hud->_sliderList.size());
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
