// Pomelo client: message encode/decode rates and request round trips on loopback against the
// real Pomelo server (tests/fixtures/pomelo-app). Set TB_GATE_PORT to use a running fixture app
// (bench/pomelo-compare.sh does, to compare with the Node client on the same server); otherwise
// the round-trip benchmarks start one of their own.
#include "platform/Pomelo.h"
#include "support/PomeloFixtureApp.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <thread>

using namespace tb::pomelo;
using namespace std::chrono_literals;

namespace {

// The messages both sides of the comparison code: a typical match request and its response.
const std::string kRoute = "room.roomHandler.pickUpGold";
const tb::Json kRequestBody = {{"uid", "100023"}, {"roomId", "7781"}, {"gold", "30"}, {"goldUid", "100023|17"}};
const tb::Json kResponseBody = {{"code", 200}, {"uid", "100023"}, {"gold", 1290}, {"goldUid", "100023|17"},
                                {"list", {1, 2, 3, 4, 5, 6}}};

std::string ResponsePackage() {
  std::string out;
  AppendPackage(out, PackageType::Data, EncodeMessage({MessageType::Response, 4711, false, 0, "", kResponseBody.dump()}));
  return out;
}

void BM_EncodeRequest(benchmark::State& state) {
  const std::string body = kRequestBody.dump();
  std::string message, package;
  std::uint32_t id = 1;
  for (auto _ : state) {
    message.clear();
    package.clear();
    AppendMessage(message, MessageType::Request, id++, kRoute, std::nullopt, body);
    AppendPackage(package, PackageType::Data, message);
    benchmark::DoNotOptimize(package.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(package.size()));
}
BENCHMARK(BM_EncodeRequest);

void BM_DecodeResponse(benchmark::State& state) {
  const std::string bytes = ResponsePackage();
  std::vector<PackageView> packages;
  WireMessage m;
  for (auto _ : state) {
    packages.clear();
    DecodePackages(bytes, packages);
    DecodeMessage(packages[0].body, m);
    benchmark::DoNotOptimize(m.body.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeResponse);

// The same with the JSON step the client does for each message.
void BM_EncodeRequestWithJson(benchmark::State& state) {
  std::string message, package;
  std::uint32_t id = 1;
  for (auto _ : state) {
    message.clear();
    package.clear();
    AppendMessage(message, MessageType::Request, id++, kRoute, std::nullopt, kRequestBody.dump());
    AppendPackage(package, PackageType::Data, message);
    benchmark::DoNotOptimize(package.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeRequestWithJson);

void BM_DecodeResponseWithJson(benchmark::State& state) {
  const std::string bytes = ResponsePackage();
  std::vector<PackageView> packages;
  WireMessage m;
  for (auto _ : state) {
    packages.clear();
    DecodePackages(bytes, packages);
    DecodeMessage(packages[0].body, m);
    tb::Json body = tb::Json::parse(m.body, nullptr, false);
    benchmark::DoNotOptimize(body);
  }
  state.SetItemsProcessed(state.iterations());
}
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

bool Pump(Client& client, const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    client.WaitForEvents(50ms);
    client.Poll();
  }
  return true;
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
  std::int64_t answeredBefore = 0;
  for (auto _ : state) {
    // One iteration waits for at least one answer, keeping `window` requests in flight.
    while (sent - answered < window) send();
    const std::int64_t target = answered + 1;
    while (answered < target) {
      client.WaitForEvents(1s);
      client.Poll();
    }
  }
  const std::int64_t answeredInLoop = answered - answeredBefore;
  Pump(client, [&] { return answered == sent; });
  state.SetItemsProcessed(answeredInLoop);
  state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(answeredInLoop), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoundTrip)->Arg(1)->Arg(64)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
