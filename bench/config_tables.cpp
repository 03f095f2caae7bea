// Loading the six shipped configuration tables, as the first scene does once per run.
#include <benchmark/benchmark.h>

#include "config/ConfigManager.h"
#include "config/ItemConfig.h"
#include "engine/Log.h"
#include "support/GameReset.h"

// Times a full load of the shipped tables from the source tree. The reset sits inside the timed
// loop, so its cost counts in every iteration.
static void BM_LoadShippedTables(benchmark::State& state) {
  engine::Log::SetQuiet(true);
  const std::string folder = std::string(TB_SOURCE_ROOT) + "/content/StreamingAssets";
  for (auto _ : state) {
    tbtest::ResetConfigTables();
    bool ok = ConfigManager::LoadTables(folder);
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("the shipped tables did not load");
  }
  // Read before the final reset, while the last load's tables are still in place.
  state.counters["items"] = ItemConfig::Instance().Count();
  tbtest::ResetConfigTables();
}
BENCHMARK(BM_LoadShippedTables)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
