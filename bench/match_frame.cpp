// Cost of a whole headless match on the virtual clock: the real fight scene (arena, HUD, item
// and bomb managers, match controller) with six characters, every seat driven on this client
// (the local player and five robots steered from start point to start point), and the server's
// arena script handed to the controller's push handlers as the session would (gold spreads every
// 7 s, item boxes every 12 s, conveyors, drops and a moving tile). No server and no relay: the
// records the characters relay are built and dropped.
//
// MatchFrame: one frame at the match's 45 frames per second. OneStepFrame: 50 frames per second,
// so that every frame holds exactly one physics step. The "CPU" column is the CPU time per frame;
// step_us: CPU microseconds per physics step, from the first FixedUpdate of a frame to its first
// Update (every FixedUpdate, the physics step and the trigger calls), divided by the steps of
// that frame. The steps in which all six characters were in play are also reported apart
// (step_us_all_six, steps_all_six): characters taken out make the other steps cheaper.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arena/GroundManager.h"
#include "character/Person.h"
#include "config/ConfigManager.h"
#include "config/SkinConfig.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "match/Logic.h"
#include "match/ToolManager.h"
#include "platform/Pomelo.h"
#include "room/Room.h"
#include "session/UserInfo.h"

namespace {

// CPU time of this thread, seconds: the figures do not count time the machine gave to others.
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool AllSixInPlay() {
  Room* room = Room::Instance();
  if (!room) return false;
  int inPlay = 0;
  for (auto& [uid, info] : room->_personDic) inPlay += info.script && !info.script->DEAD() ? 1 : 0;
  return inPlay == 6;
}

struct StepSpan {
  double begin = 0;
  bool open = false;
  int stepsThisFrame = 0;
  double seconds = 0;
  long steps = 0;
  double secondsAllSix = 0;  // of the steps with all six characters in play
  long stepsAllSix = 0;
};
StepSpan gSpan;

// The first behaviour of the run, so its FixedUpdate opens every step and its Update follows the
// last step of the frame.
struct StepProbe : engine::Component {
  void FixedUpdate() override {
    if (!gSpan.open) gSpan.begin = ThreadSeconds();
    gSpan.open = true;
    ++gSpan.stepsThisFrame;
  }
  void Update() override {
    if (!gSpan.open) return;
    const double spent = ThreadSeconds() - gSpan.begin;
    gSpan.seconds += spent;
    gSpan.steps += gSpan.stepsThisFrame;
    if (AllSixInPlay()) {
      gSpan.secondsAllSix += spent;
      gSpan.stepsAllSix += gSpan.stepsThisFrame;
    }
    gSpan.open = false;
    gSpan.stepsThisFrame = 0;
  }
};

// Steers every character this client drives toward a random start point, like a player would.
struct Drivers : engine::Component {
  void Update() override {
    Room* room = Room::Instance();
    Logic* logic = Logic::Instance();
    GroundManager* gm = logic ? logic->GetGM() : nullptr;
    if (!room || !gm || !room->_gameStart) return;
    for (auto& [uid, info] : room->_personDic) {
      Person* p = info.script.get();
      if (!p) continue;
      engine::Vector3& target = targets[uid];
      engine::Vector3 to = target - p->transform()->position();
      to.y = 0;
      if (to.magnitude() < 0.5f || engine::Random::Range(0, 200) == 0) {
        target = gm->GetPos(engine::Random::Range(0, 6));
        continue;
      }
      to = to.normalized();
      if (p->SELF()) p->SetSelfControl(to.x, to.z);
      else p->SetAISelfControl(to.x, to.z, nullptr);
    }
  }
  std::map<std::string, engine::Vector3> targets;
};

/// The match of six on Map/Map1, started and released.
class Match {
 public:
  Match() {
    engine::Log::SetQuiet(true);
    engine::EngineOptions o;
    o.contentRoot = std::string(TB_SOURCE_ROOT) + "/content";
    o.seed = 7;
    world_ = std::make_unique<engine::World>(o);
    if (SkinConfig::Instance().GetAll().empty()) ConfigManager::LoadTables(o.contentRoot + "/StreamingAssets");
    engine::GameObject* probe = engine::GameObject::Create("Probe");
    engine::DontDestroyOnLoad(probe);
    probe->AddComponent<StepProbe>();
    probe->AddComponent<Drivers>();

    UserInfo& user = UserInfo::Instance();
    user.UID = "101";
    user.PERSON = 0;
    user.SKIN = 101;
    user.NAME = "Me";
    engine::GameObject* roomObj = engine::GameObject::Create("Room");
    engine::DontDestroyOnLoad(roomObj);
    room_ = roomObj->AddComponent<Room>();
    const int skins[6] = {101, 201, 301, 401, 501, 601};
    for (int seat = 0; seat < 6; ++seat) {
      const std::string uid = std::to_string(101 + seat);
      room_->_personDic[uid] = Room::STUUIPERSONINFO(nullptr, seat, skins[seat], true, "P" + uid, seat, nullptr);
      if (seat > 0) room_->_aiManager.push_back(uid);
      Logic::AddPos(uid, seat);
    }
    room_->_mapName = "Map/Map1";
    room_->_ghostId = "103";
    room_->_gameTime = 600;
    Logic::_condition = 600;
    world_->LoadSceneNow("FightScene");
    world_->RunUntil([] { return Logic::Instance() && Logic::Instance()->_gameReady; }, 30);
    logic_ = Logic::Instance();
    Push("onTimeStart", tb::Json::object());
    world_->RunFor(Room::kReleaseDelay + 0.1);
    BuildScript();
  }
  ~Match() {
    world_.reset();
    engine::Log::SetQuiet(false);
  }

  bool Ready() const { return logic_ && room_ && room_->_gameStart; }

  /// What is on the arena: boxes, coin heaps, characters out, units run by all characters.
  double Boxes() const { return logic_->GetTM() ? static_cast<double>(logic_->GetTM()->_boxDic.size()) : 0; }
  double Heaps() const { return logic_->GetTM() ? static_cast<double>(logic_->GetTM()->_goldDic.size()) : 0; }
  double Out() const {
    int n = 0;
    for (auto& [uid, info] : room_->_personDic) n += info.script && info.script->DEAD() ? 1 : 0;
    return n;
  }
  double Run() const { return run_; }

  void Frame() {
    const double now = world_->time();
    while (next_ < script_.size() && script_[next_].first <= now) {
      Push("onBroadcast", {{"clientInfo", tb::Json::array({script_[next_].second})}});
      ++next_;
    }
    std::vector<engine::Vector3> before;
    for (auto& [uid, info] : room_->_personDic) before.push_back(info.script ? info.script->transform()->position() : engine::Vector3{});
    world_->Frame();
    size_t i = 0;
    for (auto& [uid, info] : room_->_personDic)
      if (Person* p = info.script.get(); p && !p->DEAD()) run_ += (p->transform()->position() - before[i++]).magnitude();
      else ++i;
  }

 private:
  void Push(const std::string& route, const tb::Json& body) {
    tb::pomelo::Message m{route, tb::JsonDocument(body), body.dump()};
    if (route == "onBroadcast") logic_->OnBroadcastCallBack(m);
    else if (route == "onTimeStart") logic_->OnTimeStartCallBack(m);
  }

  // The shape of the server's arena script for this map, looping every minute.
  void BuildScript() {
    GroundManager* gm = logic_->GetGM();
    std::vector<std::string> groups, tiles;
    for (engine::Transform* g : gm->GetPosList("G")) groups.push_back(g->gameObject()->name);
    for (auto& [name, tile] : gm->_groundDic)
      if (name.rfind("TG_", 0) != 0) tiles.push_back(name);
    std::string boxes = "0,0";
    for (size_t i = 0; i < gm->_refreshPosList.size(); ++i) boxes += "," + std::to_string(i);
    const double start = world_->time();
    for (int minute = 0; minute < 10; ++minute) {
      const double at = start + minute * 60;
      for (int t = 0; t < 60; t += 12) script_.push_back({at + t, boxes});
      for (int t = 1, i = 0; !groups.empty() && t < 60; t += 7, ++i)
        script_.push_back({at + t, "1," + groups[static_cast<size_t>(i) % groups.size()] + ",0.3"});
      for (size_t i = 0; i < tiles.size() && i < 3; ++i) {
        script_.push_back({at + 15, "3," + tiles[i] + ",1,2"});
        script_.push_back({at + 36, "4," + tiles[i] + ",,1"});
      }
    }
    std::sort(script_.begin(), script_.end());
  }

  std::unique_ptr<engine::World> world_;
  Room* room_ = nullptr;
  Logic* logic_ = nullptr;
  std::vector<std::pair<double, std::string>> script_;
  size_t next_ = 0;
  double run_ = 0;
};

void Run(benchmark::State& state, int fps) {
  Match match;
  if (!match.Ready()) {
    state.SkipWithError("the match did not start");
    return;
  }
  engine::Application::SetTargetFrameRate(fps);
  gSpan = {};
  for (auto _ : state) match.Frame();
  state.counters["step_us"] = gSpan.steps ? gSpan.seconds * 1e6 / static_cast<double>(gSpan.steps) : 0;
  state.counters["steps"] = static_cast<double>(gSpan.steps);
  state.counters["step_us_all_six"] =
      gSpan.stepsAllSix ? gSpan.secondsAllSix * 1e6 / static_cast<double>(gSpan.stepsAllSix) : 0;
  state.counters["steps_all_six"] = static_cast<double>(gSpan.stepsAllSix);
  state.counters["boxes"] = match.Boxes();
  state.counters["heaps"] = match.Heaps();
  state.counters["out"] = match.Out();
  state.counters["run"] = match.Run();
}

void MatchFrame(benchmark::State& state) { Run(state, Logic::kFrameRate); }
void OneStepFrame(benchmark::State& state) { Run(state, 50); }

// Two minutes of match each.
BENCHMARK(MatchFrame)->Unit(benchmark::kMicrosecond)->Iterations(120 * Logic::kFrameRate);
BENCHMARK(OneStepFrame)->Unit(benchmark::kMicrosecond)->Iterations(120 * 50);

}  // namespace

BENCHMARK_MAIN();
