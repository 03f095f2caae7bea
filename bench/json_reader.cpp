// The client's JSON reader side by side with the library's parser on shipped content: a map, a
// scene, the material catalogue and a configuration table, read into a read-only document
// (reader 2), into a tb::Json tree through it (reader 1) and by the library (reader 0).
// mb_per_s: megabytes of text read per second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/Json.h"
#include "platform/JsonDocument.h"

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

// All three refuse broken text without exceptions.
template <class Value>
void Read(benchmark::State& state, const std::string& path, const std::string& text, Value (*read)(const std::string&)) {
  for (auto _ : state) {
    Value j = read(text);
    if (j.is_discarded()) state.SkipWithError(("not JSON: " + path).c_str());
    benchmark::DoNotOptimize(j);
  }
}

void BM_ReadShippedJson(benchmark::State& state) {
  const std::string path = kFiles[state.range(0)];
  const std::string text = ReadFile(std::string(TB_SOURCE_ROOT) + "/" + path);
  switch (state.range(1)) {
    case 0: Read<tb::Json>(state, path, text, [](const std::string& t) { return tb::Json::parse(t, nullptr, false); }); break;
    case 1: Read<tb::Json>(state, path, text, [](const std::string& t) { return tb::ParseJson(t); }); break;
    default: Read<tb::JsonDocument>(state, path, text, [](const std::string& t) { return tb::JsonDocument::Parse(t); });
  }
  state.SetLabel(path);
  state.counters["mb_per_s"] =
      benchmark::Counter(static_cast<double>(text.size()) * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadShippedJson)
    ->ArgsProduct({{0, 1, 2, 3}, {2, 1, 0}})
    ->ArgNames({"file", "reader"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
