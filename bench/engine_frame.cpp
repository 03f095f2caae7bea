// Frame cost with many scripted objects, creating and destroying many objects, and one timer
// tick with many live timers (a frame at 50 frames per second runs one physics step, so one tick).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "match/MyTimeManager.h"

using namespace engine;

namespace {

class Spinner : public Component {
 public:
  float angle = 0;
  float speed = 0;
  void Update() override { angle += Time::deltaTime(); }
  void FixedUpdate() override { speed = speed * 0.99f + 0.01f; }
};

EngineOptions Options() {
  EngineOptions o;
  o.clock = ClockMode::Virtual;
  return o;
}

void BM_FrameWithScriptedObjects(benchmark::State& state) {
  Log::SetQuiet(true);
  World world(Options());
  Application::SetTargetFrameRate(50);  // one physics step per frame
  for (int i = 0; i < state.range(0); ++i) GameObject::Create("o" + std::to_string(i))->AddComponent<Spinner>();
  world.Frame();
  for (auto _ : state) world.Frame();
  Application::SetTargetFrameRate(-1);
}
BENCHMARK(BM_FrameWithScriptedObjects)->Arg(2000)->Unit(benchmark::kMicrosecond);

// N root objects with one script each, created and destroyed; items/s counts objects.
void BM_ObjectChurn(benchmark::State& state) {
  Log::SetQuiet(true);
  World world(Options());
  std::vector<GameObject*> made(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    for (auto& go : made) {
      go = GameObject::Create("o");
      go->AddComponent<Spinner>();
    }
    for (GameObject* go : made) Destroy(go);
    world.Frame();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ObjectChurn)->Arg(1000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

// One frame holding one tick: range(0) timers, range(1) of them firing (each every 0.02..1 s, so
// about a sixth of those fire per tick) and the rest idle (due in a day).
void BM_TimerTick(benchmark::State& state) {
  Log::SetQuiet(true);
  World world(Options());
  Application::SetTargetFrameRate(50);
  auto* timers = GameObject::Create("Room")->AddComponent<MyTimeManager>();
  int fired = 0;
  const int64_t busy = state.range(1);
  for (int64_t i = 0; i < state.range(0); ++i) {
    float wait = i < busy ? 0.02f * static_cast<float>(1 + i % 50) : 86400.0f;
    timers->StartTimer(timers->CreateTimer(wait, 1 << 30, wait, [&fired](int, const std::any&) { ++fired; }));
  }
  world.Frame();
  fired = 0;
  for (auto _ : state) world.Frame();
  state.counters["fired_per_tick"] = static_cast<double>(fired) / static_cast<double>(state.iterations());
  Application::SetTargetFrameRate(-1);
}
BENCHMARK(BM_TimerTick)
    ->Args({0, 0})
    ->Args({1000, 1000})
    ->Args({100000, 0})
    ->Args({100000, 1000})
    ->ArgNames({"timers", "busy"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
