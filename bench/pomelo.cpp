// Pomelo client: message encode/decode rates (the client's own steps: new buffers per message,
// route text or code, JSON written and read as the client does) and request round trips on
// loopback against the real Pomelo server (tests/fixtures/pomelo-app), with the client's CPU time
// per round trip. Set TB_GATE_PORT to use a running fixture app
// (bench/pomelo-compare.sh does, to compare with the Node client on the same server); otherwise
// the round-trip benchmarks start one of their own.
#include "platform/Pomelo.h"
#include "support/PomeloFixtureApp.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

using namespace tb::pomelo;
using namespace std::chrono_literals;

namespace {

// The messages both sides of the comparison code: a typical match request and its response, and
// the real bodies below.
const std::string kRoute = "room.roomHandler.pickUpGold";
const std::uint16_t kRouteCode = 7;  // the request route's code when the server has a dictionary
const tb::Json kRequestBody = {{"uid", "100023"}, {"roomId", "7781"}, {"gold", "30"}, {"goldUid", "100023|17"}};
const tb::Json kResponseBody = {{"code", 200}, {"uid", "100023"}, {"gold", 1290}, {"goldUid", "100023|17"},
                                {"list", {1, 2, 3, 4, 5, 6}}};
const std::uint16_t kPushCode = 3;

// Bodies of real kinds (bench/bodies.json, from the traces of a real match; see
// bench/capture-bodies.py): the room list of a full room, as sent and with long names, and the
// largest body of every push route the local server sends. Their texts are decoded as they are.
struct Body {
  std::string name;
  std::string text;
};
std::vector<Body> RealBodies() {
  std::vector<Body> out;
  std::ifstream in(std::string(TB_SOURCE_ROOT) + "/bench/bodies.json");
  const tb::Json all = tb::Json::parse(in, nullptr, false);
  if (!all.is_array()) return out;
  for (const tb::Json& b : all) out.push_back({b.value("name", ""), b.value("body", "")});
  return out;
}

// A data package as the server sends it.
std::string ServerPackage(const WireMessage& m) {
  std::string out;
  AppendPackage(out, PackageType::Data, EncodeMessage(m));
  return out;
}
std::string ResponsePackage() { return ServerPackage({MessageType::Response, 4711, false, 0, "", kResponseBody.dump()}); }
std::string PushPackage(const std::string& body) { return ServerPackage({MessageType::Push, 0, true, kPushCode, "", body}); }

// The client's own steps for one request, each in new strings as Client::SendLocked makes them;
// `json` adds writing the body (with the client's handler for bad UTF-8).
template <bool json>
void EncodeRequest(benchmark::State& state) {
  const bool coded = state.range(0) != 0;
  const std::string prepared = kRequestBody.dump();
  std::uint32_t id = 1;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string payload =
        json ? kRequestBody.dump(-1, ' ', false, tb::Json::error_handler_t::replace) : prepared;
    std::string message;
    AppendMessage(message, MessageType::Request, id++, kRoute,
                  coded ? std::optional<std::uint16_t>(kRouteCode) : std::nullopt, payload);
    std::string package;
    AppendPackage(package, PackageType::Data, message);
    bytes = package.size();
    benchmark::DoNotOptimize(package.data());
  }
  state.SetLabel(coded ? "route code" : "route text");
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
void BM_EncodeRequest(benchmark::State& state) { EncodeRequest<false>(state); }
void BM_EncodeRequestWithJson(benchmark::State& state) { EncodeRequest<true>(state); }
BENCHMARK(BM_EncodeRequest)->Arg(0)->Arg(1);
BENCHMARK(BM_EncodeRequestWithJson)->Arg(0)->Arg(1);

// What the body is read into: nothing, the client's document (what its handlers read), a
// tb::Json tree by the client's reader, or a tree by the library's own parser.
enum class Reader { None, Client, Tree, Library };

// Splitting the stream into packages and reading the message, as Client::HandleData does.
void Decode(benchmark::State& state, const std::string& bytes, Reader reader) {
  for (auto _ : state) {
    std::vector<PackageView> packages;
    DecodePackages(bytes, packages);
    WireMessage m;
    DecodeMessage(packages[0].body, m);
    if (reader == Reader::Client) {
      tb::JsonDocument body = tb::JsonDocument::Parse(m.body, kMaxJsonDepth);
      benchmark::DoNotOptimize(body);
    } else if (reader == Reader::Tree) {
      tb::Json body = tb::ParseJson(m.body, kMaxJsonDepth);
      benchmark::DoNotOptimize(body);
    } else if (reader == Reader::Library) {
      tb::Json body = tb::Json::parse(m.body, nullptr, false);
      benchmark::DoNotOptimize(body);
    }
    benchmark::DoNotOptimize(m.body.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
void BM_DecodeResponse(benchmark::State& state) { Decode(state, ResponsePackage(), Reader::None); }
void BM_DecodeResponseWithJson(benchmark::State& state) { Decode(state, ResponsePackage(), Reader::Client); }
BENCHMARK(BM_DecodeResponse);
BENCHMARK(BM_DecodeResponseWithJson);

// --- round trips against the real server

// The fixture app, started once for the whole run unless TB_GATE_PORT names a running one.
struct Server {
  std::uint16_t port = 0;
  tbtest::PomeloFixtureApp app;

  Server() {
    if (const char* p = std::getenv("TB_GATE_PORT")) {
      port = static_cast<std::uint16_t>(std::atoi(p));
      return;
    }
    if (app.Start()) port = app.gatePort;
    std::this_thread::sleep_for(300ms);  // let the dictionary frontend settle too
  }
};

Server& TheServer() {
  static Server server;
  return server;
}

// Polls like a game loop that has nothing else to do: it blocks until the client has something
// ready (no spinning, no fixed sleep), then lets Poll run the callbacks.
bool Pump(Client& client, const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    client.Poll();
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    client.WaitForEvents(left);
  }
}

// CPU seconds of this process (the client and its I/O thread) so far.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool OpenClient(Client& client) {
  client.SetLogSink([](const std::string&) {});
  bool ok = false, failed = false;
  client.On("disconnect", [&](const Message&) { failed = true; });
  client.Connect("127.0.0.1", TheServer().port, [&] { client.Handshake({}, [&](const tb::Json&) { ok = true; }); });
  return Pump(client, [&] { return ok || failed; }) && ok;
}

// Requests in flight at once: 1 measures the latency-bound rate, more the pipelined rate.
void BM_RoundTrip(benchmark::State& state) {
  Client client;
  if (!OpenClient(client)) {
    state.SkipWithError("no Pomelo server (node and tests/fixtures/pomelo-app)");
    return;
  }
  const int window = static_cast<int>(state.range(0));
  const std::string route = "gate.testHandler.echo";
  std::int64_t answered = 0, sent = 0;
  auto send = [&] {
    ++sent;
    client.Request(route, kRequestBody, [&](const Message&) { ++answered; });
  };
  const double cpuBefore = ProcessCpuSeconds();
  for (auto _ : state) {
    // One iteration waits for at least one answer, keeping `window` requests in flight.
    while (sent - answered < window) send();
    const std::int64_t target = answered + 1;
    if (!Pump(client, [&] { return answered >= target; })) {
      state.SkipWithError("no answer within 5 s");
      break;
    }
  }
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  const std::int64_t answeredInLoop = answered;
  Pump(client, [&] { return answered == sent; });
  state.SetItemsProcessed(answeredInLoop);
  state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(answeredInLoop), benchmark::Counter::kIsRate);
  state.counters["client_cpu_us_per_rt"] = answeredInLoop ? cpu / static_cast<double>(answeredInLoop) * 1e6 : 0;
}
BENCHMARK(BM_RoundTrip)->Arg(1)->Arg(64)->UseRealTime()->MinTime(2.0);

}  // namespace

// Each real body as a push: split and read without the body, into the client's document, into a
// tree by the client's reader, and by the library's parser. Named by body.
int main(int argc, char** argv) {
  for (const Body& b : RealBodies()) {
    const std::string package = PushPackage(b.text);
    benchmark::RegisterBenchmark(("BM_DecodeBody/" + b.name).c_str(), Decode, package, Reader::None);
    benchmark::RegisterBenchmark(("BM_DecodeBodyWithJson/" + b.name).c_str(), Decode, package, Reader::Client);
    benchmark::RegisterBenchmark(("BM_DecodeBodyWithJsonTree/" + b.name).c_str(), Decode, package, Reader::Tree);
    benchmark::RegisterBenchmark(("BM_DecodeBodyWithLibraryJson/" + b.name).c_str(), Decode, package, Reader::Library);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
