// Format and parse rate of each record kind, and envelope build and parse rate.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "session/Records.h"
#include "session/RelayEnvelope.h"

namespace {

// Measures how fast session records turn into text and back, and how fast a record is wrapped in a
// relay envelope and read out again. The record benchmarks are templates registered by name during
// static initialisation, while the envelope ones use the usual macro. Each prepares its input
// before the loop, so only the conversion itself is timed.
template <class R>
void BM_Format(benchmark::State& state, R record) {
  for (auto _ : state) {
    std::string s = record.GetString();
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}

// The text comes from the record's own GetString, so the sample always matches the format the
// constructor reads. Bytes per second count that text's length once per iteration.
template <class R>
void BM_Parse(benchmark::State& state, R record) {
  const std::string text = record.GetString();
  for (auto _ : state) {
    R parsed(text);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Adds two benchmarks per kind, for example Format/STUBOM and Parse/STUBOM. The lambdas capture
// the record by value because they run from main, long after this call has returned. The constant
// true result lets calls be chained in an initialiser.
template <class R>
bool Register(const char* kind, R record) {
  benchmark::RegisterBenchmark((std::string("Format/") + kind).c_str(), [record](benchmark::State& s) { BM_Format(s, record); });
  benchmark::RegisterBenchmark((std::string("Parse/") + kind).c_str(), [record](benchmark::State& s) { BM_Parse(s, record); });
  return true;
}

// Initialising this constant does the registering, before main runs. && goes left to right and
// stops at the first false, so Register must keep returning true for the later kinds to appear.
[[maybe_unused]] const bool kRegistered =
    Register("STUACTION", STUACTION("10001", 1, 1003, 0, 0, 123.456f)) &&
    Register("STUBOM", STUBOM("bom_12", 123.456f)) &&
    Register("STUCONTROL", STUCONTROL(3, 0.7071f, -0.7071f, 0, 12.345f, -6.789f, 271, 123.456f)) &&
    Register("STUDEAD", STUDEAD(1, 3.5f, -2.25f, 123.456f)) &&
    Register("STUITEM", STUITEM("10001_17", 1, "10002", 30, 123.456f)) &&
    Register("STUBUFF", STUBUFF(8, 0.5f, 2, -0.7071f, 0.7071f, "10002", "hit_fx", "10002_3", 123.456f)) &&
    Register("STUPICKITEM", STUPICKITEM(0, 1005, "10001", 4, 123.456f)) &&
    Register("STUTHROW", STUTHROW("10001", 40, 1.25f, -3.75f, "Item_2.0/Effect_2.0/drop", 123.456f)) &&
    Register("STUSTATE", STUSTATE("10001_17", 1.234f, -5.678f, 0, 0.7071f, 0, 0.7071f, 123.456f)) &&
    Register("STUTIME", STUTIME("10001", 1, 0, 0, 123.456f));

void BM_EnvelopeBuild(benchmark::State& state) {
  const std::string record = STUCONTROL(3, 0.7071f, -0.7071f, 0, 12.345f, -6.789f, 271, 123.456f).GetString();
  for (auto _ : state) {
    std::string e = RelayEnvelope::Build("10001", "42", record);
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EnvelopeBuild);

void BM_EnvelopeParse(benchmark::State& state) {
  const std::string text = RelayEnvelope::Build(
      "10001", "42", STUCONTROL(3, 0.7071f, -0.7071f, 0, 12.345f, -6.789f, 271, 123.456f).GetString());
  // Parse is given bytes, so the text is copied into a byte vector once, outside the timing.
  const std::vector<std::uint8_t> datagram(text.begin(), text.end());
  // One result object serves all iterations, so constructing it is not timed.
  RelayEnvelope::Received out;
  for (auto _ : state) {
    auto r = RelayEnvelope::Parse(datagram, out);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(datagram.size()));
}
BENCHMARK(BM_EnvelopeParse);

}  // namespace

BENCHMARK_MAIN();
