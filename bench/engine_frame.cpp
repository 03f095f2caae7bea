// Frame cost with many scripted objects, and one timer tick with many live timers; the Time
// column is microseconds per frame and per tick.
#include <benchmark/benchmark.h>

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

void BM_TimerTick(benchmark::State& state) {
  Log::SetQuiet(true);
  World world(Options());
  auto* timers = GameObject::Create("Room")->AddComponent<MyTimeManager>();
  int fired = 0;
  for (int i = 0; i < state.range(0); ++i)
    timers->StartTimer(timers->CreateTimer(0.01f * (i % 50), 1 << 30, 0.1f, [&fired](int, const std::any&) { ++fired; }));
  timers->Tick();
  for (auto _ : state) timers->Tick();
  benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_TimerTick)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
