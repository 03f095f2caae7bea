// The shipped maps in play: each map built by the arena as a match builds it (every tile on a
// kinematic rigid body), its moving tile travelling its loop, three conveyors, and six
// characters with bodies moved by code every step, each casting its ground ray and testing a
// safe spot. One physics step per frame.
//
// frame_us: one whole frame (every FixedUpdate, the physics step, triggers, Update), an upper
// bound of the arena's physics cost per step; budget_pct: its share of the 20 ms step.
// BM_RevivalSearch: the worst revival search (no safe spot on any ring: 88 tests).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "arena/GroundManager.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "room/Room.h"

using namespace engine;

namespace {

const char* kMaps[] = {"Map/Map1", "Map/Map2"};

// A character's per-step ground work: moved by code on a circle, one ground ray, one safe-spot test.
struct Runner : Component {
  float radius = 5, speed = 1, angle = 0;
  int groundMask = 0;
  long* hits = nullptr;
  void FixedUpdate() override {
    angle += speed * Time::fixedDeltaTime();
    transform()->SetPosition({radius * std::cos(angle), 0.02f, radius * std::sin(angle)});
    RaycastHit hit;
    *hits += Physics::Raycast(transform()->position() + Vector3{0, 1, 0}, {0, -1, 0}, hit, 20, groundMask);
    Vector3 re;
    GroundManager::CheckPoint(transform()->position(), re);
  }
};

struct Arena {
  World world;
  GroundManager* gm = nullptr;
  long hits = 0;
  explicit Arena(const char* map) : world(Options()) {
    Application::SetTargetFrameRate(50);
    GameObject::Create("Room")->AddComponent<Room>()->_gameStart = true;
    gm = GameObject::Create("GroundManager")->AddComponent<GroundManager>();
    gm->InitGround(map);
    gm->MoveGround("Move_1", 2, 4, 1, {"5", "Move_1", "2", "4", "1", "1", "2", "3", "4"}, 5);
    for (const char* tile : {"T_0_1", "T_1_2", "T_2_1"}) gm->ChangeGround(tile, "", 1, {1, 2.0f});
    const char* layers[] = {"SELF", "AI", "AI", "PERSON", "PERSON", "AI"};
    for (int i = 0; i < 6; ++i) {
      GameObject* person = GameObject::Create("Person" + std::to_string(i));
      person->layer = LayerMask::NameToLayer(layers[i]);
      auto* capsule = person->AddComponent<CapsuleCollider>();
      capsule->center = {0, 0.5f, 0};
      capsule->radius = 0.3f;
      capsule->height = 1;
      auto* feel = person->AddComponent<SphereCollider>();
      feel->isTrigger = true;
      feel->center = {0, 0.5f, 0};
      auto* body = person->AddComponent<Rigidbody>();
      body->isKinematic = true;
      auto* runner = person->AddComponent<Runner>();
      runner->radius = 2.5f + 1.2f * i;
      runner->speed = (i % 2 ? 1.0f : -1.0f) * 6 / runner->radius;
      runner->groundMask = LayerMask::GetMask({"GROUND"});
      runner->hits = &hits;
    }
    world.RunFrames(50);
  }
  ~Arena() { Application::SetTargetFrameRate(-1); }
  static EngineOptions Options() {
    Log::SetQuiet(true);
    EngineOptions o;
    o.clock = ClockMode::Virtual;
    o.contentRoot = std::string(TB_SOURCE_ROOT) + "/content";
    return o;
  }
};

void BM_ShippedMapFrame(benchmark::State& state) {
  Arena arena(kMaps[state.range(0)]);
  state.SetLabel(kMaps[state.range(0)]);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) arena.world.Frame();
  double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
              static_cast<double>(state.iterations());
  state.counters["tiles"] = static_cast<double>(arena.gm->_groundDic.size());
  state.counters["frame_us"] = us;
  state.counters["budget_pct"] = us / (World::kFixedStep * 1e6) * 100;
}
BENCHMARK(BM_ShippedMapFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_RevivalSearch(benchmark::State& state) {
  Arena arena(kMaps[0]);
  for (auto _ : state) benchmark::DoNotOptimize(arena.gm->GetRelifeNearPos({100, 0, 100}, 1, 2));
}
BENCHMARK(BM_RevivalSearch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
