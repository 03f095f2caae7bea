// The server as a cluster (scripts/cluster): three server hosts and two client hosts as network
// namespaces, one cluster for the whole suite, real server processes and client binaries in
// the hosts' namespaces. Needs root (namespaces); skipped without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "integration/support/SessionRig.h"
#include "platform/Json.h"

using namespace tbit;
using tb::Json;

namespace {

struct Host {
  std::string name, ns, internal, pub;
};

/// A cluster brought up by scripts/cluster with its own name and data folder.
class Cluster {
 public:
  explicit Cluster(std::vector<std::string> settings) : settings_(std::move(settings)) {
    name = "tb" + std::to_string(::getpid() % 1000000);
  }

  bool Up() {
    const std::string out = dir.str() + "/up.out";
    pid_t pid = Spawn({Script(), "up", "--hosts", "3", "--client-hosts", "2", "--name", name, "--data", Data()}, settings_, out);
    if (pid < 0 || WaitExit(pid, 90s) != 0) return false;
    std::istringstream lines(ReadFile(out));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream in(line);
      std::string a, b;
      in >> a >> b;
      Host h;
      if (a == "gate") gateHost = b, in >> gatePort;
      if (a == "client" && b == "settings") in >> assets;
      if (a == "server" && b == "host" && in >> h.name >> h.ns >> h.internal >> h.pub) servers.push_back(h);
      if (a == "client" && b == "host" && in >> h.name >> h.ns >> h.pub) clients.push_back(h);
    }
    layout = Json::parse(ReadFile(Data() + "/layout/servers.json"), nullptr, false)["cluster"];
    up = gatePort > 0 && servers.size() == 3 && clients.size() == 2 && layout.is_object();
    return up;
  }

  /// scripts/cluster down; its exit code.
  int Down() {
    pid_t pid = Spawn({Script(), "down", "--name", name, "--data", Data()}, {}, dir.str() + "/down.out");
    up = false;
    return pid < 0 ? -1 : WaitExit(pid, 60s);
  }

  std::string Data() const { return dir.str() + "/data"; }
  std::string Log(const std::string& serverId) const { return ReadFile(Data() + "/logs/" + serverId + ".log"); }

  /// The pid a server of the layout recorded, 0 when none.
  pid_t PidOf(const std::string& serverId) const { return std::atoi(ReadFile(Data() + "/run/" + serverId + ".pid").c_str()); }
  std::vector<pid_t> ServerPids() const {
    std::vector<pid_t> pids;
    for (auto& e : std::filesystem::directory_iterator(Data() + "/run"))
      if (e.path().extension() == ".pid") pids.push_back(std::atoi(ReadFile(e.path().string()).c_str()));
    return pids;
  }

  /// The connector the gate sent uid to last, "" before it did.
  std::string ConnectorOf(const std::string& uid) const {
    const std::regex sent("queryEntry: uid " + uid + " from \\S+ sent to (connector-server-\\d+)");
    std::string log = Log("gate-server-1"), last;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), sent); it != std::sregex_iterator(); ++it) last = (*it)[1];
    return last;
  }

  /// The layout entry of a server.
  Json Server(const std::string& id) const {
    for (auto& [type, list] : layout.items())
      for (const Json& s : list)
        if (s["id"] == id) return s;
    return Json();
  }

  /// A relay figure of a room server (its stats file), -1 before it wrote one.
  long RelayFigure(const std::string& roomServer, const std::string& figure) const {
    Json j = Json::parse(ReadFile(Data() + "/stats/" + roomServer + ".json"), nullptr, false);
    return j.is_object() && j["relay"].contains(figure) ? j["relay"][figure].get<long>() : -1;
  }

  static std::string Script() { return std::string(TB_SOURCE_ROOT) + "/scripts/cluster"; }

  tbtest::TempDir dir;
  std::string name, gateHost, assets;
  int gatePort = 0;
  std::vector<Host> servers, clients;
  Json layout;
  bool up = false;

 private:
  std::vector<std::string> settings_;
};

/// Whether a TCP connection from namespace ns to host:port is accepted (3 s at most).
bool Reaches(const std::string& ns, const std::string& host, int port) {
  pid_t pid = Spawn({"ip", "netns", "exec", ns, "timeout", "3", "bash", "-c", "exec 3<>/dev/tcp/$0/$1", host, std::to_string(port)},
                    {}, "");
  return pid > 0 && WaitExit(pid, 10s) == 0;
}

/// Whether the process runs (one that has exited but waits to be reaped does not).
bool Running(pid_t pid) {
  if (kill(pid, 0) != 0) return false;
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close, 4, ") Z ") != 0;
}

int Ip(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ip"};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = Spawn(argv, {}, "");
  return pid < 0 ? -1 : WaitExit(pid, 10s);
}

/// The client binary headless in a client host's namespace, killed when it goes out of scope.
class HostClient {
 public:
  HostClient(const Cluster& cluster, const Host& host, const std::string& device, const std::vector<std::string>& extra,
             double quitAfter) {
    static int runs = 0;  // a folder (log, stored data) per run
    base = cluster.dir.str() + "/" + device + "-" + std::to_string(++runs);
    std::filesystem::create_directories(base + "/data");
    std::vector<std::string> args = {"ip", "netns", "exec", host.ns, TB_CLIENT_BINARY, "--headless", "--clock", "real",
                                     "--device-id", device, "--persistent-data", base + "/data", "--streaming-assets",
                                     cluster.assets, "--log", base + "/client.log", "--quit-after", std::to_string(quitAfter)};
    args.insert(args.end(), extra.begin(), extra.end());
    pid = Spawn(args, {}, base + "/out.txt");  // ip netns exec becomes the client
  }
  ~HostClient() {
    if (pid > 0) kill(pid, SIGKILL), WaitExit(pid, 5s);
  }
  std::string Log() const { return ReadFile(base + "/client.log"); }
  std::string Out() const { return ReadFile(base + "/out.txt"); }
  std::string Uid() const {
    auto a = AccountIn(Log());
    return a ? a->uid : "";
  }
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout, int times = 1) const {
    return tbtest::WaitUntil([&] { return CountOf(Log(), text) >= times; }, timeout, 50ms);
  }
  int Wait(std::chrono::milliseconds timeout) {
    int code = WaitExit(pid, timeout);
    pid = -1;
    return code;
  }

  pid_t pid = -1;
  std::string base;
};

int Summaries(const std::string& out) {
  static const std::regex summary(R"(match \d+ over: place \d of \d, gold \d+, taken out \d+)");
  return static_cast<int>(std::distance(std::sregex_iterator(out.begin(), out.end(), summary), std::sregex_iterator()));
}

/// The room ids a client was given.
std::set<std::string> RoomsOf(const std::string& log) {
  static const std::regex room(R"(\nroomid (\d+))");
  std::set<std::string> ids;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), room); it != std::sregex_iterator(); ++it) ids.insert((*it)[1]);
  return ids;
}

class ClusterSuite : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) return;
    cluster = new Cluster({"TB_MATCH_SECONDS=15", "TB_COUNTDOWN_SECONDS=2", "TB_END_LINGER_SECONDS=5"});
    cluster->Up();
  }

  // Down leaves nothing behind: no namespace of the cluster, no server process.
  static void TearDownTestSuite() {
    if (!cluster) return;
    std::vector<pid_t> pids = cluster->ServerPids();
    EXPECT_FALSE(pids.empty());
    EXPECT_EQ(cluster->Down(), 0) << ReadFile(cluster->dir.str() + "/down.out");
    for (pid_t pid : pids) EXPECT_TRUE(tbtest::WaitUntil([&] { return !Running(pid); }, 5s)) << "server process " << pid << " still runs";
    const std::string out = cluster->dir.str() + "/netns.out";
    pid_t pid = Spawn({"ip", "netns", "list"}, {}, out);
    ASSERT_EQ(WaitExit(pid, 10s), 0);
    EXPECT_EQ(ReadFile(out).find(cluster->name + "-"), std::string::npos) << ReadFile(out);
    EXPECT_FALSE(std::filesystem::exists(cluster->Data() + "/run"));
    delete cluster;
    cluster = nullptr;
  }

 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    ASSERT_TRUE(cluster->up) << ReadFile(cluster->dir.str() + "/up.out") << ReadFile(cluster->Data() + "/logs/master.out");
  }

  /// The connector the gate sends a device's uid to (found by logging in without playing), ""
  /// when the log-in did not come through.
  std::string ConnectorOfDevice(const Host& host, const std::string& device) {
    HostClient probe(*cluster, host, device, {}, 30);
    if (!probe.WaitFor(kAccountLine, 20s)) return "";
    return cluster->ConnectorOf(probe.Uid());
  }

  /// Two devices, logging in from the first and second client host, whose uids the gate sends
  /// to two different connectors (and so to two different room servers); empty when none was
  /// found among eight.
  std::pair<std::string, std::string> DevicesOnTwoConnectors(const std::string& prefix) {
    const std::string a = prefix + "-a", first = ConnectorOfDevice(cluster->clients[0], a);
    for (int i = 0; i < 8 && !first.empty(); ++i) {
      const std::string b = prefix + "-b" + std::to_string(i), second = ConnectorOfDevice(cluster->clients[1], b);
      if (!second.empty() && second != first) return {a, b};
    }
    return {};
  }

  static inline Cluster* cluster = nullptr;
};

TEST_F(ClusterSuite, AClientHostReachesTheGateAndConnectorsButNoRemoteOrAdminPort) {
  const Host& client = cluster->clients[0];
  const Json& l = cluster->layout;
  EXPECT_TRUE(Reaches(client.ns, cluster->gateHost, cluster->gatePort));
  for (const Json& c : l["connector"]) EXPECT_TRUE(Reaches(client.ns, c["clientHost"], c["clientPort"])) << c.dump();

  // Every remote port and the master's admin port, on both addresses of its host.
  std::vector<std::pair<std::string, int>> internal = {{cluster->servers[0].internal, 3005}};
  for (auto& [type, list] : l.items())
    for (const Json& s : list) internal.emplace_back(s["host"], s["port"]);
  auto publicOf = [&](const std::string& address) {
    for (const Host& h : cluster->servers)
      if (h.internal == address) return h.pub;
    return std::string();
  };
  for (auto& [host, port] : internal) {
    EXPECT_FALSE(Reaches(client.ns, host, port)) << host << ":" << port;
    EXPECT_FALSE(Reaches(client.ns, publicOf(host), port)) << publicOf(host) << ":" << port;
    EXPECT_TRUE(Reaches(cluster->servers[1].ns, host, port)) << "from a server host, " << host << ":" << port;
  }

  // Not even with a route of its own through a server host's address on the clients' network.
  const std::string servers = cluster->servers[0].internal.substr(0, cluster->servers[0].internal.rfind('.')) + ".0/24";
  ASSERT_EQ(Ip({"-n", client.ns, "route", "add", servers, "via", cluster->servers[0].pub}), 0);
  const Json city = cluster->Server("city-server-1");
  EXPECT_FALSE(Reaches(client.ns, city["host"], city["port"]));
  EXPECT_FALSE(Reaches(client.ns, cluster->servers[0].internal, 3005));
  EXPECT_EQ(Ip({"-n", client.ns, "route", "del", servers}), 0);
}

TEST_F(ClusterSuite, TheMasterRefusesAServerWithoutItsTokenAndAnAdminWithoutThePassword) {
  const Host& other = cluster->servers[1];
  const std::string probe = std::string(TB_SOURCE_ROOT) + "/server/tools/admin-probe.js";
  auto answer = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ip", "netns", "exec", other.ns, "node", probe, cluster->servers[0].internal, "3005"};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = cluster->dir.str() + "/probe.out";
    pid_t pid = Spawn(argv, {}, out);
    return std::make_pair(pid < 0 ? -1 : WaitExit(pid, 15s), ReadFile(out));
  };
  Json users = Json::parse(ReadFile(cluster->Data() + "/admin/adminUser.json"), nullptr, false);
  ASSERT_TRUE(users.is_array() && !users.empty());
  const std::string password = users[0]["password"];

  EXPECT_EQ(answer({"monitor", "city", "not-the-token"}).first, 1);
  EXPECT_EQ(answer({"monitor", "connector", ""}).first, 1);
  EXPECT_EQ(answer({"monitor", "master", "x"}).first, 1);
  EXPECT_EQ(answer({"client", "admin", password + "x"}).first, 1);
  auto right = answer({"client", "admin", password});
  EXPECT_EQ(right.first, 0) << right.second;
  // Nothing of the secrets in the servers' logs.
  for (const char* id : {"master-server-1", "gate-server-1", "city-server-1"})
    EXPECT_EQ(cluster->Log(id).find(password), std::string::npos) << id;
}

TEST_F(ClusterSuite, TwoClientsOnTwoClientHostsPlayWholeMatchesThroughConnectorsAndRoomServersOnTwoHosts) {
  const auto [deviceA, deviceB] = DevicesOnTwoConnectors("it-cluster");
  ASSERT_FALSE(deviceB.empty()) << cluster->Log("gate-server-1");
  HostClient first(*cluster, cluster->clients[0], deviceA, {"--autoplay", "--matches", "1"}, 90);
  HostClient second(*cluster, cluster->clients[1], deviceB, {"--autoplay", "--matches", "1"}, 90);
  EXPECT_EQ(first.Wait(100s), 0) << first.Out().substr(0, 3000);
  EXPECT_EQ(second.Wait(100s), 0) << second.Out().substr(0, 3000);
  EXPECT_EQ(Summaries(first.Out()), 1);
  EXPECT_EQ(Summaries(second.Out()), 1);

  // Through connectors on two hosts, to rooms of both room servers, each room's datagrams
  // through its own room server's relay.
  const std::string connectorA = cluster->ConnectorOf(first.Uid()), connectorB = cluster->ConnectorOf(second.Uid());
  ASSERT_NE(connectorB, connectorA);
  EXPECT_NE(cluster->Server(connectorA)["host"], cluster->Server(connectorB)["host"]);
  std::set<std::string> indexes;
  for (const HostClient* c : {&first, &second}) {
    std::set<std::string> rooms = RoomsOf(c->Log());
    ASSERT_EQ(rooms.size(), 1u) << c->base;
    const std::string index = rooms.begin()->substr(0, rooms.begin()->size() - 6);
    indexes.insert(index);
    const std::string roomServer = "room-server-" + index;
    EXPECT_NE(cluster->Log(roomServer).find("room " + *rooms.begin() + ": match over"), std::string::npos) << roomServer;
    EXPECT_TRUE(tbtest::WaitUntil([&] { return cluster->RelayFigure(roomServer, "records") > 0; }, 10s)) << roomServer;
    EXPECT_GT(cluster->RelayFigure(roomServer, "registered"), 0) << roomServer;
  }
  EXPECT_EQ(indexes, (std::set<std::string>{"1", "2"}));
}

TEST_F(ClusterSuite, AServerHostCutOffMidMatchAndJoinedAgainHasItsClientBackInTheLobbyWhileTheOtherMatchFinishes) {
  const auto [deviceA, deviceB] = DevicesOnTwoConnectors("it-cluster-cut");
  ASSERT_FALSE(deviceB.empty()) << cluster->Log("gate-server-1");
  HostClient cut(*cluster, cluster->clients[0], deviceA, {"--autoplay", "--matches", "2"}, 120);
  HostClient other(*cluster, cluster->clients[1], deviceB, {"--autoplay", "--matches", "1"}, 90);
  ASSERT_TRUE(cut.WaitFor("Room released", 60s)) << cut.Out();
  ASSERT_TRUE(other.WaitFor("Room released", 60s)) << other.Out();
  const std::string address = cluster->Server(cluster->ConnectorOf(cut.Uid()))["host"];
  const Host* host = nullptr;
  for (const Host& h : cluster->servers)
    if (h.internal == address) host = &h;
  ASSERT_TRUE(host);
  auto onHost = [&](const std::string& what) {
    pid_t pid = Spawn({Cluster::Script(), what, host->name, "--name", cluster->name, "--data", cluster->Data()}, {}, "");
    return pid < 0 ? -1 : WaitExit(pid, 10s);
  };
  const std::string logBefore = cut.Log();
  ASSERT_EQ(onHost("cut"), 0);
  // Its client's heartbeats notice; the host joins again once they have.
  const bool noticed = tbtest::WaitUntil([&] { return cut.Out().find("connection to the game server lost") != std::string::npos; }, 30s, 100ms);
  ASSERT_EQ(onHost("join"), 0);
  ASSERT_TRUE(noticed) << cut.Out();
  auto lobbyAgain = [&] {
    const std::string log = cut.Log();
    return log.size() > logBefore.size() && log.find(kAccountLine, logBefore.size()) != std::string::npos &&
           cut.Out().find("logged in again after ") != std::string::npos;
  };
  EXPECT_TRUE(tbtest::WaitUntil(lobbyAgain, 60s, 100ms)) << cut.Out();
  EXPECT_EQ(other.Wait(90s), 0) << other.Out().substr(0, 3000);
  EXPECT_EQ(Summaries(other.Out()), 1) << other.Out();
}

// It leaves one room server.
TEST_F(ClusterSuite, AClientWhoseRoomServerIsKilledMidMatchIsBackInTheLobbyAndInARoomOfTheOtherWithItsGoldAsBefore) {
  const std::string device = "it-cluster-room";
  HostClient client(*cluster, cluster->clients[0], device, {"--autoplay", "--matches", "2"}, 100);
  ASSERT_TRUE(client.WaitFor("Room released", 60s)) << client.Out();
  const auto start = AccountIn(client.Log());
  ASSERT_TRUE(start);
  const std::set<std::string> rooms = RoomsOf(client.Log());
  ASSERT_EQ(rooms.size(), 1u);
  const std::string lostRoom = *rooms.begin(), killed = "room-server-" + lostRoom.substr(0, lostRoom.size() - 6);
  const std::string logBefore = client.Log();
  ASSERT_GT(cluster->PidOf(killed), 0);
  ASSERT_EQ(kill(cluster->PidOf(killed), SIGKILL), 0);

  // Its match ends (no winners) and it is in a room of the other room server soon after,
  // without logging in again.
  auto elsewhere = [&] {
    for (const std::string& r : RoomsOf(client.Log()))
      if (r.substr(0, r.size() - 6) != lostRoom.substr(0, lostRoom.size() - 6)) return r;
    return std::string();
  };
  EXPECT_TRUE(tbtest::WaitUntil([&] { return !elsewhere().empty(); }, 30s, 100ms)) << client.Out();
  EXPECT_NE(client.Log().find("OnGameEndCallBack", logBefore.size()), std::string::npos);
  EXPECT_EQ(CountOf(client.Log(), kAccountLine), CountOf(logBefore, kAccountLine));

  // The lost match credited nothing: the account holds the gold of before.
  kill(client.pid, SIGTERM);
  EXPECT_NE(client.Wait(20s), -1) << "the client did not end on SIGTERM";
  HostClient after(*cluster, cluster->clients[0], device, {}, 30);
  ASSERT_TRUE(after.WaitFor(kAccountLine, 20s)) << after.Out();
  const auto now = AccountIn(after.Log());
  ASSERT_TRUE(now);
  EXPECT_EQ(now->uid, start->uid);
  EXPECT_EQ(now->gold, start->gold);
}

// Last of the suite: it leaves one connector.
TEST_F(ClusterSuite, AClientWhoseConnectorIsKilledMidMatchIsBackInTheLobbyThroughTheOtherWhileTheOtherMatchFinishes) {
  const auto [deviceA, deviceB] = DevicesOnTwoConnectors("it-cluster-lost");
  ASSERT_FALSE(deviceB.empty()) << cluster->Log("gate-server-1");
  HostClient lost(*cluster, cluster->clients[0], deviceA, {"--autoplay", "--matches", "2"}, 120);
  HostClient other(*cluster, cluster->clients[1], deviceB, {"--autoplay", "--matches", "1"}, 90);
  ASSERT_TRUE(lost.WaitFor("Room released", 60s)) << lost.Out();
  ASSERT_TRUE(other.WaitFor("Room released", 60s)) << other.Out();
  const std::string uid = lost.Uid(), killed = cluster->ConnectorOf(uid);
  ASSERT_FALSE(killed.empty());
  ASSERT_GT(cluster->PidOf(killed), 0);
  const std::string logBefore = lost.Log();
  ASSERT_EQ(kill(cluster->PidOf(killed), SIGKILL), 0);
  const auto at = std::chrono::steady_clock::now();

  // Its client says so, logs in again through the gate to the connector that is left and is
  // back in the lobby (an account line after the log-in again) within 30 s.
  auto lobbyAgain = [&] {
    const std::string log = lost.Log();
    return log.size() > logBefore.size() && log.find(kAccountLine, logBefore.size()) != std::string::npos &&
           lost.Out().find("logged in again after ") != std::string::npos;
  };
  EXPECT_TRUE(tbtest::WaitUntil(lobbyAgain, 30s, 100ms)) << lost.Out();
  EXPECT_LT(std::chrono::steady_clock::now() - at, 30s);
  EXPECT_NE(lost.Out().find("connection to the game server lost"), std::string::npos) << lost.Out();
  const std::string now = cluster->ConnectorOf(uid);
  EXPECT_FALSE(now.empty());
  EXPECT_NE(now, killed);
  const auto before = AccountIn(logBefore), after = AccountIn(lost.Log().substr(logBefore.size() - 1));
  ASSERT_TRUE(before && after);
  EXPECT_EQ(after->uid, before->uid);
  EXPECT_EQ(after->gold, before->gold);  // the interrupted match credited nothing

  // The other client's match, on the other connector and room server, goes on to its end.
  EXPECT_EQ(other.Wait(90s), 0) << other.Out().substr(0, 3000);
  EXPECT_EQ(Summaries(other.Out()), 1) << other.Out();
}

// Without the right to make namespaces (as an ordinary user) up says so in one line and fails.
TEST(ClusterScript, WithoutTheRightToMakeNamespacesUpSaysSoInOneLineAndFails) {
  tbtest::TempDir dir;
  std::vector<std::string> argv = {Cluster::Script(), "up", "--name", "tbnoroot", "--data", dir.str() + "/data"};
  if (::geteuid() == 0) argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  const std::string out = dir.str() + "/out.txt";
  pid_t pid = Spawn(argv, {}, out);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, 30s), 1);
  const std::string text = ReadFile(out);
  EXPECT_EQ(CountOf(text, "\n"), 1) << text;
  EXPECT_EQ(text.rfind("scripts/cluster: cannot make network namespaces: run as root", 0), 0u) << text;
  EXPECT_FALSE(std::filesystem::exists(dir.str() + "/data"));
}

}  // namespace
