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
#include <thread>
#include <vector>

using namespace tb::pomelo;
using namespace std::chrono_literals;

namespace {

// The messages both sides of the comparison code: a typical match request and its response, and
// a room's start push of about 1 KB (six players with their seats, skins and items).
const std::string kRoute = "room.roomHandler.pickUpGold";
const std::uint16_t kRouteCode = 7;  // the request route's code when the server has a dictionary
const tb::Json kRequestBody = {{"uid", "100023"}, {"roomId", "7781"}, {"gold", "30"}, {"goldUid", "100023|17"}};
const tb::Json kResponseBody = {{"code", 200}, {"uid", "100023"}, {"gold", 1290}, {"goldUid", "100023|17"},
                                {"list", {1, 2, 3, 4, 5, 6}}};
const std::uint16_t kPushCode = 3;  // "onStart"

tb::Json PushBody() {
  tb::Json players = tb::Json::array();
  for (int i = 0; i < 6; ++i)
    players.push_back({{"uid", std::to_string(100020 + i)}, {"name", "player_" + std::to_string(i)},
                       {"pos", i}, {"skin", 1001 + i}, {"gold", 120 * i}, {"robot", i >= 4},
                       {"items", {1003, 1005, 1007}}, {"speed", 1.25 + i * 0.5}});
  return {{"code", 200}, {"roomId", "7781"}, {"map", "Map/Map1"}, {"seed", 982451653}, {"condition", 300},
          {"time", 180.5}, {"players", players}};
}
const tb::Json kPushBody = PushBody();

// A data package as the server sends it.
std::string ServerPackage(const WireMessage& m) {
  std::string out;
  AppendPackage(out, PackageType::Data, EncodeMessage(m));
  return out;
}
std::string ResponsePackage() { return ServerPackage({MessageType::Response, 4711, false, 0, "", kResponseBody.dump()}); }
std::string PushPackage() { return ServerPackage({MessageType::Push, 0, true, kPushCode, "", kPushBody.dump()}); }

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

enum class Reader { None, Client, Library };

// Splitting the stream into packages and reading the message, as Client::HandleData does, with
// the JSON body read by the client's reader or by the library's own parser.
void Decode(benchmark::State& state, const std::string& bytes, Reader reader) {
  for (auto _ : state) {
    std::vector<PackageView> packages;
    DecodePackages(bytes, packages);
    WireMessage m;
    DecodeMessage(packages[0].body, m);
    if (reader == Reader::Client) {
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
void BM_DecodePush1K(benchmark::State& state) { Decode(state, PushPackage(), Reader::None); }
void BM_DecodePush1KWithJson(benchmark::State& state) { Decode(state, PushPackage(), Reader::Client); }
// The same push through the library's parser, which the client used before its own reader.
void BM_DecodePush1KWithLibraryJson(benchmark::State& state) { Decode(state, PushPackage(), Reader::Library); }
BENCHMARK(BM_DecodeResponse);
BENCHMARK(BM_DecodeResponseWithJson);
BENCHMARK(BM_DecodePush1K);
BENCHMARK(BM_DecodePush1KWithJson);
BENCHMARK(BM_DecodePush1KWithLibraryJson);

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

BENCHMARK_MAIN();
