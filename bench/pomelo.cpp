// Pomelo client: message encode/decode rates and request round trips on loopback against the
// real Pomelo server (tests/fixtures/pomelo-app). Set TB_GATE_PORT to use a running fixture app
// (bench/pomelo-compare.sh does, to compare with the Node client on the same server); otherwise
// the round-trip benchmarks start one of their own.
#include "platform/Pomelo.h"
#include "support/Loopback.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

using namespace tb::pomelo;
using namespace std::chrono_literals;
using tbtest::FreePort;
using tbtest::Listening;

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



// The fixture app, started once for the whole run when no server was given.
struct Server {
  pid_t pid = -1;
  std::uint16_t port = 0;

  Server() {
    if (const char* p = std::getenv("TB_GATE_PORT")) {
      port = static_cast<std::uint16_t>(std::atoi(p));
      return;
    }
    port = FreePort();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("TB_MASTER_PORT=" + std::to_string(FreePort()));
    env.push_back("TB_GATE_PORT=" + std::to_string(port));
    env.push_back("TB_DGATE_PORT=" + std::to_string(FreePort()));
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string node = "node", app = std::string(TB_SOURCE_ROOT) + "/tests/fixtures/pomelo-app/app.js";
    char* argv[] = {node.data(), app.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    if (posix_spawnp(&pid, "node", &files, &attr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    for (int i = 0; pid > 0 && i < 1000 && !Listening(port); ++i) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(300ms);  // let the dictionary frontend finish starting too
  }
  ~Server() {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    waitpid(pid, nullptr, 0);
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
