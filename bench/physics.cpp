// Physics cost of the reference arena: 400 (or 1,600) box tiles, 6 characters with rigid bodies
// (solid capsule, trigger sphere) moved by code every step and casting one ground ray each,
// and 60 gold trigger volumes. One physics step per frame.
//
// physics_us: the engine's physics step (sync, simulation, write-back, triggers and their
// callbacks) plus the characters' ray casts, per step; budget_pct: its share of the 20 ms step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Settings.h"
#include "engine/World.h"
#include "../engine/src/physics/PhysicsWorld.h"

using namespace engine;

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  Clock::time_point fixedEnd;
  double stepSeconds = 0, raySeconds = 0;
  long steps = 0, rays = 0, hits = 0, triggerCalls = 0;
};
Timing gTiming;

// Last in the behaviour list: its FixedUpdate ends the scripted part of the step.
struct FixedProbe : Component {
  void FixedUpdate() override { gTiming.fixedEnd = Clock::now(); }
};
// First in the behaviour list: its Update follows the physics step of the frame.
struct UpdateProbe : Component {
  void Update() override {
    gTiming.stepSeconds += std::chrono::duration<double>(Clock::now() - gTiming.fixedEnd).count();
    ++gTiming.steps;
  }
};

// Moves its character by code along a circle (a teleport each step) and looks for the ground.
struct Walker : Component {
  float radius = 5, speed = 1, angle = 0;
  int groundMask = 0;
  void FixedUpdate() override {
    angle += speed * Time::fixedDeltaTime();
    Vector3 p = transform()->position();
    transform()->SetPosition({radius * std::cos(angle), p.y, radius * std::sin(angle)});
    auto t0 = Clock::now();
    RaycastHit hit;
    bool found = Physics::Raycast(transform()->position() + Vector3{0, 1, 0}, {0, -1, 0}, hit, 20, groundMask);
    gTiming.raySeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    ++gTiming.rays;
    gTiming.hits += found;
  }
  void OnTriggerEnter(Collider&) override { ++gTiming.triggerCalls; }
  void OnTriggerExit(Collider&) override { ++gTiming.triggerCalls; }
};

/// A square of side x side tiles of 2 m around the origin.
void BuildArena(bool kinematicTiles, int side = 20) {
  GameObject* ground = GameObject::Create("Ground");
  ground->layer = LayerMask::NameToLayer("GROUND");
  for (int x = 0; x < side; ++x)
    for (int z = 0; z < side; ++z) {
      GameObject* tile = GameObject::Create("T" + std::to_string(x * side + z), ground->transform());
      tile->layer = ground->layer;
      tile->transform()->SetLocalPosition({x * 2.0f - (side - 1), 0, z * 2.0f - (side - 1)});
      auto* box = tile->AddComponent<BoxCollider>();
      box->center = {0, -0.25f, 0};
      box->size = {2, 0.5f, 2};
      if (kinematicTiles) tile->AddComponent<Rigidbody>()->isKinematic = true;
    }
  GameObject* items = GameObject::Create("Items");
  for (int i = 0; i < 60; ++i) {
    GameObject* gold = GameObject::Create("Gold" + std::to_string(i), items->transform());
    gold->layer = LayerMask::NameToLayer("GOLD");
    float a = i * 0.7f, r = 2.0f + (i % 15);
    gold->transform()->SetLocalPosition({r * std::cos(a), 0.5f, r * std::sin(a)});
    auto* sphere = gold->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 0.5f;
  }
  const char* layers[] = {"SELF", "AI", "AI", "PERSON", "PERSON", "AI"};
  for (int i = 0; i < 6; ++i) {
    GameObject* person = GameObject::Create("Person" + std::to_string(i));
    person->layer = LayerMask::NameToLayer(layers[i]);
    person->transform()->SetPosition({3.0f + 2 * i, 0.02f, 0});
    auto* capsule = person->AddComponent<CapsuleCollider>();
    capsule->center = {0, 0.5f, 0};
    capsule->radius = 0.3f;
    capsule->height = 1;
    auto* feel = person->AddComponent<SphereCollider>();
    feel->isTrigger = true;
    feel->center = {0, 0.5f, 0};
    feel->radius = 0.5f;
    auto* rb = person->AddComponent<Rigidbody>();
    rb->constraints = RigidbodyConstraints::FreezeRotation;
    auto* walker = person->AddComponent<Walker>();
    walker->radius = 3.0f + 2 * i;
    walker->speed = (i % 2 ? 1.0f : -1.0f) * (2.0f / walker->radius) * 3;
    walker->groundMask = LayerMask::GetMask({"GROUND"});
  }
}

void BM_ReferenceArena(benchmark::State& state) {
  Log::SetQuiet(true);
  EngineOptions o;
  o.clock = ClockMode::Virtual;
  World world(o);
  Application::SetTargetFrameRate(50);  // one physics step per frame
  GameObject::Create("UpdateProbe")->AddComponent<UpdateProbe>();
  BuildArena(state.range(0) != 0, static_cast<int>(state.range(1)));
  GameObject::Create("FixedProbe")->AddComponent<FixedProbe>();
  world.RunFrames(100);  // settle on the ground
  gTiming = {};
  auto start = Clock::now();
  for (auto _ : state) world.Frame();
  double frameSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  double steps = static_cast<double>(gTiming.steps);
  double physicsUs = (gTiming.stepSeconds + gTiming.raySeconds) / steps * 1e6;
  state.counters["physics_us"] = physicsUs;
  state.counters["step_us"] = gTiming.stepSeconds / steps * 1e6;
  state.counters["rays_us"] = gTiming.raySeconds / steps * 1e6;
  state.counters["frame_us"] = frameSeconds / static_cast<double>(state.iterations()) * 1e6;
  state.counters["budget_pct"] = physicsUs / (World::kFixedStep * 1e6) * 100;
  state.counters["ground_hits_pct"] = gTiming.rays ? 100.0 * gTiming.hits / gTiming.rays : 0;
  state.counters["trigger_calls_per_s"] = gTiming.triggerCalls / (steps * World::kFixedStep);
  Application::SetTargetFrameRate(-1);
}
// kinematic 0: static tiles; 1: every tile on a kinematic rigid body, as the arena's tiles are.
BENCHMARK(BM_ReferenceArena)
    ->Args({0, 20})
    ->Args({1, 20})
    ->Args({1, 40})
    ->ArgNames({"kinematic", "side"})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

// One ground ray on side x side static tiles with nothing changed since the last query, and
// with one tile moved by code before each ray; own 0: Bullet's ray test (its broadphase tree and
// convex cast), which every ray went through before the own one, side by side with it.
void BM_GroundRaycast(benchmark::State& state) {
  Log::SetQuiet(true);
  EngineOptions o;
  o.clock = ClockMode::Virtual;
  World world(o);
  Application::SetTargetFrameRate(50);
  const int side = static_cast<int>(state.range(0));
  BuildArena(false, side);
  world.RunFrames(10);
  PhysicsWorld::Current()->SetOwnRayTest(state.range(2) != 0);
  Transform* moving = state.range(1) ? GameObject::Find("Ground")->transform()->GetChild(0) : nullptr;
  int mask = LayerMask::GetMask({"GROUND"});
  float x = 0, y = 0;
  for (auto _ : state) {
    if (moving) moving->SetLocalPosition({1.0f - side, y = y == 0 ? -0.01f : 0, 1.0f - side});
    RaycastHit hit;
    x = x > 15 ? -15 : x + 0.37f;
    benchmark::DoNotOptimize(Physics::Raycast({x, 1, 3}, {0, -1, 0}, hit, 20, mask));
  }
  state.counters["tiles"] = side * side;
  Application::SetTargetFrameRate(-1);
}
BENCHMARK(BM_GroundRaycast)
    ->Args({20, 0, 1})
    ->Args({40, 0, 1})
    ->Args({40, 1, 1})
    ->Args({20, 0, 0})
    ->Args({40, 0, 0})
    ->Args({40, 1, 0})
    ->ArgNames({"side", "moved", "own"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
