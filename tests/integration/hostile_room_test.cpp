// Matches on real processes where a room member does what no client of ours does: one that
// forges records under the other participants' uids (a scripted member on the real relay), and a
// room master whose client is killed in the middle of the match. Headless clients of ours play
// by themselves and write match traces; what each showed is read from them afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "integration/support/SessionRig.h"
#include "platform/Json.h"

using namespace tbit;
using tb::Json;

namespace {

/// Every snapshot of one character in a trace.
struct Sample {
  double w;  ///< wall clock, Unix milliseconds
  double x, z;
  bool dead;
  int gold;
  std::string ctl;
};

/// The snapshots of a trace per character uid, and the wall time of the end of the match.
struct Snaps {
  std::map<std::string, std::vector<Sample>> chars;
  double endW = 0;

  explicit Snaps(const std::string& path) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      Json j = Json::parse(line, nullptr, false);
      if (!j.is_object() || !j.contains("k")) continue;
      if (j["k"] == "end" && endW == 0) endW = j["w"].get<double>();
      if (j["k"] != "snap") continue;
      for (const Json& c : j["chars"])
        chars[c["u"].get<std::string>()].push_back({j["w"].get<double>(), c["p"][0].get<double>(), c["p"][2].get<double>(),
                                                    c["dead"].get<bool>(), c["gold"].get<int>(), c["ctl"].get<std::string>()});
    }
  }
  /// The samples of `uid` taken from wall time `from` until the end of the match.
  std::vector<Sample> After(const std::string& uid, double from) const {
    std::vector<Sample> out;
    auto it = chars.find(uid);
    if (it == chars.end()) return out;
    for (const Sample& s : it->second)
      if (s.w >= from && (endW == 0 || s.w < endW)) out.push_back(s);
    return out;
  }
};

/// Snapshots in which the character has moved since the one before (both times in play).
int Moves(const std::vector<Sample>& v) {
  int n = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (!v[i].dead && !v[i - 1].dead && std::hypot(v[i].x - v[i - 1].x, v[i].z - v[i - 1].z) > 0.05) ++n;
  return n;
}

/// How long the rogue member forges records.
constexpr int kForgingMs = 8000;

double NowMs() {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

class HostileRoom : public ServerSuite<HostileRoom> {
 public:
  static std::vector<std::string> ServerSettings() { return {"TB_MATCH_SECONDS=25"}; }
};

}  // namespace

TEST_F(HostileRoom, RecordsForgedUnderOtherMembersUidsMoveNobodyAndEveryScreenGoesOnMoving) {
  const std::string traceA = server->dir.str() + "/forge-a.jsonl", traceB = server->dir.str() + "/forge-b.jsonl";
  const std::string rogueOut = server->dir.str() + "/rogue.txt";
  LiveClient a(*server, "it-forge-a", {"--autoplay-players", "3", "--record", traceA}, 120);
  ASSERT_TRUE(a.WaitFor("ShowRoomWin", 15)) << a.Log();
  pid_t rogue = Spawn({"node", std::string(TB_SOURCE_ROOT) + "/server/tools/rogue-member.js", "--gate",
                       server->gateHost + ":" + std::to_string(server->gatePort), "--device", "it-forge-rogue", "--players", "3",
                       "--seconds", std::to_string(kForgingMs / 1000)},
                      {}, rogueOut);
  ASSERT_GT(rogue, 0);
  LiveClient b(*server, "it-forge-b", {"--autoplay-players", "3", "--record", traceB}, 120);
  EXPECT_EQ(WaitExit(rogue, 90s), 0) << ReadFile(rogueOut);
  const char* lobby = "Scene loaded: MainUI";
  ASSERT_TRUE(a.WaitFor(lobby, 60, 2)) << a.Log();
  ASSERT_TRUE(b.WaitFor(lobby, 30, 2)) << b.Log();
  const std::string la = a.Log(), lb = b.Log();
  a.Kill();
  b.Kill();

  const std::string out = ReadFile(rogueOut);
  std::istringstream said(out.substr(std::min(out.find("forging from "), out.size())));
  std::string word, as, ur;
  double forgedFrom = 0;
  said >> word >> word >> forgedFrom >> as >> ur;
  ASSERT_EQ(as, "as") << out;
  ASSERT_NE(out.find("forged "), std::string::npos) << out;

  for (const Snaps& t : {Snaps(traceA), Snaps(traceB)}) {
    ASSERT_GT(t.endW, forgedFrom + kForgingMs) << "the match ran past the forging";
    ASSERT_EQ(t.chars.size(), 6u) << "three players and three robots";
    ASSERT_TRUE(t.chars.count(ur)) << "the rogue's character is on every screen";
    for (auto& [uid, all] : t.chars) {
      if (uid == ur) continue;
      SCOPED_TRACE("uid " + uid);
      const std::vector<Sample> v = t.After(uid, forgedFrom);
      ASSERT_GT(v.size(), 10u);
      // A forged "out" record stamped far ahead would keep the character out for good, since
      // every later record of its own would be older: it is in play after the forging too (an
      // autoplay character may still fall and wait out a revival on its own).
      int aliveAfterForging = 0;
      for (const Sample& s : v) {
        EXPECT_GT(std::hypot(s.x - 33.3, s.z - 33.3), 1.0) << "never where the forged records put it";
        aliveAfterForging += !s.dead && s.w > forgedFrom + kForgingMs;
      }
      EXPECT_GT(aliveAfterForging, 0) << "not kept out by forged out records";
      EXPECT_GE(Moves(v), 3) << "it kept moving (" << all.front().ctl << ")";
    }
  }
  // Under its own uid the far-future record was dropped by the clients; under the others' by the relay.
  for (const std::string* log : {&la, &lb}) EXPECT_GE(CountOf(*log, "s ahead of its sender's clock dropped"), 1);
  EXPECT_GE(CountOf(server->Logs(), "c|0|0|0|0|33.3|33.3|0|99999999 under"), 1);
}

TEST_F(HostileRoom, WhenTheRoomMastersClientIsKilledTheNextPlayerDrivesTheRobotsOnToTheEnd) {
  const std::string traceB = server->dir.str() + "/master-b.jsonl";
  LiveClient a(*server, "it-master-a", {"--autoplay-players", "2"}, 120);
  ASSERT_TRUE(a.WaitFor("ShowRoomWin", 15)) << a.Log();
  LiveClient b(*server, "it-master-b", {"--autoplay-players", "2", "--record", traceB}, 120);
  ASSERT_TRUE(a.WaitFor("Room released", 60)) << a.Log();
  ASSERT_TRUE(b.WaitFor("Room released", 10)) << b.Log();
  const std::string ua = a.Uid(), ub = b.Uid();
  a.Kill();
  const double killed = NowMs();
  ASSERT_TRUE(b.WaitFor("this client drives the robots", 15)) << b.Log();
  ASSERT_TRUE(b.WaitFor("Scene loaded: MainUI", 60, 2)) << b.Log();
  b.Kill();

  Snaps t(traceB);
  int robots = 0, moves = 0, goldAtKill = 0, goldAtEnd = 0;
  for (auto& [uid, all] : t.chars) {
    if (uid == ua || uid == ub) continue;
    ++robots;
    SCOPED_TRACE("robot " + uid);
    const std::vector<Sample> v = t.After(uid, killed + 1000);
    ASSERT_GT(v.size(), 10u);
    EXPECT_EQ(v.front().ctl, "ai") << "driven here once the master's client is gone";
    EXPECT_EQ(v.back().ctl, "ai");
    EXPECT_GE(Moves(v), 5) << "it kept moving";
    moves += Moves(v);
    goldAtKill += v.front().gold;
    goldAtEnd += v.back().gold;
  }
  EXPECT_EQ(robots, 4);
  std::cout << "robots after the master left: " << moves << " moving snapshots, gold " << goldAtKill << " -> " << goldAtEnd << "\n";
  EXPECT_GT(goldAtEnd, goldAtKill) << "the robots went on gaining gold";
}
