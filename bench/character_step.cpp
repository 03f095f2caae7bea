// Cost of the characters' physics step on a shipped map: six characters moving, three this client
// drives (the local player and two robots steered every step, each sending a control record
// every step) and three other players' characters replaying one received record per step. One
// physics step per frame; the session is absent, so records are built but not sent.
//
// MapOnly: a frame of the arena without characters. SixCharacters: the same with the six; the
// difference is what the characters cost. char_us: microseconds of the characters' own
// FixedUpdate per step (measured around the first and after the last of them).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "character/AI.h"
#include "character/Person.h"
#include "config/ConfigManager.h"
#include "config/SkinConfig.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "match/Logic.h"
#include "room/Room.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Span {
  SteadyClock::time_point begin;
  double seconds = 0;
  long steps = 0;
};
Span gSpan;

// Created just before and just after the characters, so their FixedUpdate runs between these.
struct BeginProbe : engine::Component {
  void FixedUpdate() override { gSpan.begin = SteadyClock::now(); }
};
struct EndProbe : engine::Component {
  void FixedUpdate() override {
    gSpan.seconds += std::chrono::duration<double>(SteadyClock::now() - gSpan.begin).count();
    ++gSpan.steps;
  }
};

/// The arena of the first shipped map with a room, a match controller and, when asked, six
/// characters at its start points.
class Arena {
 public:
  explicit Arena(bool characters) {
    engine::Log::SetQuiet(true);
    engine::EngineOptions o;
    o.contentRoot = std::string(TB_SOURCE_ROOT) + "/content";
    world_ = std::make_unique<engine::World>(o);
    if (SkinConfig::Instance().GetAll().empty()) ConfigManager::LoadTables(o.contentRoot + "/StreamingAssets");
    room_ = engine::GameObject::Create("Room")->AddComponent<Room>();
    room_->_gameStart = true;
    engine::GameObject::Create("Logic")->AddComponent<Logic>();
    engine::Application::SetTargetFrameRate(50);
    map_ = engine::Instantiate(*engine::Resources::LoadTemplate("DynamicLoad/Map/Map1"));
    engine::GameObject::Create("Begin")->AddComponent<BeginProbe>();
    if (characters)
      for (int seat = 0; seat < 6; ++seat) Add(seat);
    engine::GameObject::Create("End")->AddComponent<EndProbe>();
    world_->RunFor(1);
    for (Person* p : people_) p->RoomStart();
    world_->RunFrames(2);
  }
  ~Arena() {
    world_.reset();
    engine::Log::SetQuiet(false);
  }

  /// One frame: the driven characters steer round in circles, the others get one record each.
  void Frame() {
    ++tick_;
    float t = static_cast<float>(tick_) * 0.02f;
    for (size_t i = 0; i < people_.size(); ++i) {
      Person* p = people_[i];
      float a = t * 5 + static_cast<float>(i);  // a circle of about 1 unit
      if (i < 3) {
        p->SetSelfControl(std::cos(a), std::sin(a));
      } else {
        engine::Vector3 at = centres_[i] + engine::Vector3{std::cos(a), 0, std::sin(a)};
        p->SetOtherControl(STUCONTROL(1, -std::sin(a), std::cos(a), 0, at.x, at.z, static_cast<int>(a * 57.3f) % 360,
                                      100 + t).GetString());
      }
    }
    world_->Frame();
  }

  /// Characters out at the moment (all six should stay in).
  int Out() const {
    int n = 0;
    for (Person* p : people_) n += p->DEAD() ? 1 : 0;
    return n;
  }

 private:
  void Add(int seat) {
    const STUIdMat& skin = SkinConfig::Instance().GetAll()[static_cast<size_t>(seat)][0];
    engine::GameObject* obj = engine::Instantiate(*engine::Resources::LoadTemplate("DynamicLoad/" + skin.prefab));
    Person* p = obj->GetComponent<Person>();
    std::string uid = std::to_string(100 + seat);
    bool self = seat == 0;
    p->SetID(uid, self);
    if (self) {
      p->InitLayer(engine::LayerMask::NameToLayer("SELF"));
      room_->Self(p);
    } else if (seat < 3) {
      p->InitLayer(engine::LayerMask::NameToLayer("AI"));
      p->SetAI(obj->AddComponent<AI>());
    } else {
      obj->layer = engine::LayerMask::NameToLayer("PERSON");
    }
    engine::Transform* start = map_->transform()->Find("P/" + std::to_string(seat));
    engine::Vector3 at = start ? start->position() : engine::Vector3{};
    p->Init(at.x, 0, at.z, skin);
    room_->_personDic[uid] = Room::STUUIPERSONINFO(obj, 0, skin.id, true, uid, seat, p);
    people_.push_back(p);
    centres_.push_back(at);
  }

  std::unique_ptr<engine::World> world_;
  Room* room_ = nullptr;
  engine::GameObject* map_ = nullptr;
  std::vector<Person*> people_;
  std::vector<engine::Vector3> centres_;
  long tick_ = 0;
};

void Run(benchmark::State& state, bool characters) {
  Arena arena(characters);
  gSpan = {};
  for (auto _ : state) arena.Frame();
  state.counters["char_us"] = gSpan.steps ? gSpan.seconds * 1e6 / static_cast<double>(gSpan.steps) : 0;
  state.counters["steps"] = static_cast<double>(gSpan.steps);
  state.counters["out"] = arena.Out();
}

void MapOnly(benchmark::State& state) { Run(state, false); }
void SixCharacters(benchmark::State& state) { Run(state, true); }

BENCHMARK(MapOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(SixCharacters)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
