// The fast JSON reader side by side with the library's parser on shipped content: a map, a
// scene, the material catalogue and a configuration table. mb_per_s: megabytes of text read per
// second; run the two arguments together to read the ratio.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/Json.h"

namespace {

const char* kFiles[] = {
    "content/Resources/DynamicLoad/Map/Map1.json",
    "content/Scenes/MainUI.json",
    "content/Resources/Materials.json",
    "content/StreamingAssets/Config/SkinConfig.json",
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// fast 1: tb::ParseJson; fast 0: Json::parse, both refusing broken text without exceptions.
void BM_ReadShippedJson(benchmark::State& state) {
  const std::string path = kFiles[state.range(0)];
  const std::string text = ReadFile(std::string(TB_SOURCE_ROOT) + "/" + path);
  const bool fast = state.range(1) != 0;
  for (auto _ : state) {
    tb::Json j = fast ? tb::ParseJson(text) : tb::Json::parse(text, nullptr, false);
    if (j.is_discarded()) state.SkipWithError(("not JSON: " + path).c_str());
    benchmark::DoNotOptimize(j);
  }
  state.SetLabel(path);
  state.counters["mb_per_s"] =
      benchmark::Counter(static_cast<double>(text.size()) * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadShippedJson)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}})
    ->ArgNames({"file", "fast"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
