// A whole match on real processes: the local server (30-second matches, robots in the empty
// seats) and two headless clients of ours that play by themselves and write match traces. What
// each client saw is compared afterwards, by wall clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "integration/support/Collector.h"
#include "integration/support/SessionRig.h"
#include "platform/Json.h"

using namespace tbit;
using tb::Json;

namespace {

/// One character's positions in one trace, by wall clock.
struct Track {
  struct Sample {
    double w;
    double x, z;
    bool dead;
  };
  std::vector<Sample> samples;
  std::set<std::string> ctl;

  /// The position at wall time `w`, interpolated between the two snapshots around it; none
  /// when the character is out (dropped or blown away) at either of them.
  std::optional<std::pair<double, double>> At(double w) const {
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
      const Sample &a = samples[i], &b = samples[i + 1];
      if (w < a.w || w > b.w) continue;
      if (a.dead || b.dead) return std::nullopt;
      double f = b.w > a.w ? (w - a.w) / (b.w - a.w) : 0;
      return std::make_pair(a.x + (b.x - a.x) * f, a.z + (b.z - a.z) * f);
    }
    return std::nullopt;
  }
};

struct Trace {
  std::vector<Json> ends;
  double endW = 0;  ///< wall time of the (first) end of the match
  std::map<std::string, Track> chars;
  std::vector<std::pair<double, std::string>> tiles;  ///< every snapshot's wall time and tiles hash
  int tx = 0;
  std::set<std::string> rxFrom;

  explicit Trace(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      Json j = Json::parse(line, nullptr, false);
      if (j.is_discarded() || !j.contains("k")) continue;
      const std::string k = j["k"];
      if (k == "end" && ends.empty()) endW = j["w"].get<double>();
      if (k == "end") ends.push_back(j["ranking"]);
      if (k == "tx") ++tx;
      if (k == "rx") rxFrom.insert(j["u"].get<std::string>());
      if (k != "snap") continue;
      tiles.emplace_back(j["w"].get<double>(), j["tiles"].get<std::string>());
      for (const Json& c : j["chars"]) {
        Track& t = chars[c["u"].get<std::string>()];
        t.samples.push_back({j["w"].get<double>(), c["p"][0].get<double>(), c["p"][2].get<double>(), c["dead"].get<bool>()});
        t.ctl.insert(c["ctl"].get<std::string>());
      }
    }
  }
};

/// Distances between what the controlling client and another client showed of the same
/// characters during the match (until `endW`: once the match has ended no client relays any
/// more, so the copies are left where they were): while they move, and once they have stood
/// still for 0.5 s (one snapshot interval); moments when either client shows the character out
/// of the match do not count.
struct Agreement {
  explicit Agreement(double end) : endW(end) {}
  double endW;
  std::vector<double> moving, still;
  void Add(const Track& own, const Track& other) {
    for (size_t i = 1; i < own.samples.size(); ++i) {
      const auto &p = own.samples[i], &p1 = own.samples[i - 1];
      if (p.w >= endW) break;
      if (p.dead || p1.dead) continue;
      auto q = other.At(p.w);
      if (!q) continue;
      const double d = std::hypot(p.x - q->first, p.z - q->second);
      const double step = std::hypot(p.x - p1.x, p.z - p1.z);
      if (step > 0.05) moving.push_back(d);
      else if (step < 0.01) still.push_back(d);
    }
  }
  static double Within(const std::vector<double>& v, double limit) {
    if (v.empty()) return 0;
    return static_cast<double>(std::count_if(v.begin(), v.end(), [&](double d) { return d <= limit; })) / v.size();
  }
};

/// How `a`'s snapshots during the match compare with `b`'s: a snapshot agrees when `b`'s nearest
/// in wall time, or one of its neighbours (one snapshot of lag), has the same tiles hash. Only
/// settled snapshots are compared, those equal to `a`'s snapshot before: one that shows a change
/// since then may show several changes of that half second half made, each a few milliseconds
/// earlier or later than on `b`, a mix `b` need never snapshot. A lasting disagreement is seen
/// in the settled snapshots after it.
struct TilesComparison {
  size_t same = 0, compared = 0, changing = 0;
};
TilesComparison CompareTiles(const Trace& a, const Trace& b, double endW) {
  TilesComparison r;
  for (size_t i = 0; i < a.tiles.size(); ++i) {
    const auto& [w, hash] = a.tiles[i];
    if (w >= endW || b.tiles.empty() || w < b.tiles.front().first) continue;
    if (i == 0 || a.tiles[i - 1].second != hash) {
      ++r.changing;
      continue;
    }
    auto near = std::min_element(b.tiles.begin(), b.tiles.end(), [w = w](const auto& x, const auto& y) {
      return std::abs(x.first - w) < std::abs(y.first - w);
    });
    ++r.compared;
    for (auto it = near == b.tiles.begin() ? near : near - 1; it != b.tiles.end() && it <= near + 1; ++it)
      if (it->second == hash) {
        ++r.same;
        break;
      }
  }
  return r;
}

class Match : public ServerSuite<Match> {
 public:
  static std::vector<std::string> ServerSettings() { return {"TB_MATCH_SECONDS=30"}; }
};

}  // namespace

TEST_F(Match, TwoClientsAndTheRobotsPlayAWholeMatchAndAgreeOnCharactersRankingAndGold) {
  const std::string traceA = server->dir.str() + "/trace-a.jsonl", traceB = server->dir.str() + "/trace-b.jsonl";
  LiveClient a(*server, "it-match-a", {"--autoplay-players", "2", "--record", traceA}, 200);
  ASSERT_TRUE(a.WaitFor("ShowRoomWin", 15)) << a.Log();
  LiveClient b(*server, "it-match-b", {"--autoplay-players", "2", "--record", traceB}, 200);
  // The log-in reaches the lobby once, the way back from the match a second time.
  const char* lobby = "Scene loaded: MainUI";
  ASSERT_TRUE(a.WaitFor(lobby, 150, 2)) << a.Log();
  ASSERT_TRUE(b.WaitFor(lobby, 30, 2)) << b.Log();
  const std::string la = a.Log(), lb = b.Log();
  a.Kill();
  b.Kill();
  const std::string ua = a.Uid(), ub = b.Uid();
  ASSERT_FALSE(ua.empty());
  ASSERT_FALSE(ub.empty());
  for (const std::string* log : {&la, &lb}) {
    EXPECT_EQ(CountOf(*log, "OnGameEndCallBack"), 1);
    EXPECT_EQ(CountOf(*log, "UI_EndLoadingOpen"), 1) << "the end screen led back";
  }

  Trace ta(traceA), tb(traceB);
  ASSERT_EQ(ta.ends.size(), 1u);
  ASSERT_EQ(tb.ends.size(), 1u);
  EXPECT_EQ(ta.ends[0], tb.ends[0]) << "both clients saw the same ranking";
  ASSERT_EQ(ta.ends[0].size(), 6u) << "two players and four robots";

  // The server's analytics collector has each client's end-of-match counters, the room master's
  // skin, and the match time from the client whose player won.
  std::map<std::string, std::multiset<std::string>> analytics;  // uid -> "Name(param:type,...)"
  for (const CollectedEvent& e : CollectorEvents(*server)) analytics[e.uid].insert(e.name + "(" + ParamShape(e.params) + ")");
  const std::string winner = ta.ends[0][0]["u"];
  for (const std::string& uid : {ua, ub}) {
    const auto& got = analytics[uid];
    EXPECT_GE(got.count("Mission()"), 1u) << uid;
    EXPECT_EQ(got.count("EndInfo1(deadTimes:i,actGhost:i,actGhostTime:f,droped:i,hitbyRocket:i,hitByTrap:i,hitByDoughunt:i,"
                        "reDroped:i)"), 1u) << uid;
    EXPECT_EQ(got.count("EndInfo2(rehitbyRocket:i,rehitByTrap:i,rehitByDoughunt:i,bliDroped:i,blihitbyRocket:i,"
                        "blihitByTrap:i,blihitByDoughunt:i)"), 1u) << uid;
    EXPECT_EQ(got.count("SkinUse(role:i,skin:i)"), uid == ua ? 1u : 0u) << uid;
    EXPECT_EQ(got.count("SingleTime(singleTime:f)"), uid == winner ? 1u : 0u) << uid;
  }

  // The gold the server stores is what the match credited.
  std::map<std::string, int> ranked;
  for (const Json& e : ta.ends[0]) ranked[e["u"]] = e["gold"];
  for (auto [device, log] : {std::pair{"it-match-a", &la}, std::pair{"it-match-b", &lb}}) {
    auto before = AccountIn(*log);
    ASSERT_TRUE(before);
    ClientRun again = RunClient(*server, device, 4);
    auto after = AccountIn(again.log);
    ASSERT_TRUE(after) << again.log;
    EXPECT_EQ(after->gold, before->gold + ranked.at(before->uid)) << device;
  }

  // Who drives whom: the first to join is the room master and drives the robots.
  for (auto& [uid, track] : ta.chars) {
    const std::string want = uid == ua ? "self" : uid == ub ? "remote" : "ai";
    EXPECT_EQ(track.ctl, std::set<std::string>{want}) << "A sees " << uid;
  }
  for (auto& [uid, track] : tb.chars) {
    const std::string want = uid == ub ? "self" : "remote";
    EXPECT_EQ(track.ctl, std::set<std::string>{want}) << "B sees " << uid;
  }
  EXPECT_GT(ta.tx, 0);
  EXPECT_GT(tb.tx, 0);
  EXPECT_TRUE(tb.rxFrom.count(ua)) << "B drained A's records";
  EXPECT_TRUE(ta.rxFrom.count(ub)) << "A drained B's records";

  // The same character as its controlling client and the other client showed it.
  const double endW = std::min(ta.endW, tb.endW);
  Agreement agree(endW);
  for (auto& [uid, track] : ta.chars) {
    if (uid == ub || !tb.chars.count(uid)) continue;
    agree.Add(track, tb.chars.at(uid));
  }
  if (ta.chars.count(ub) && tb.chars.count(ub)) agree.Add(tb.chars.at(ub), ta.chars.at(ub));
  const double moving = Agreement::Within(agree.moving, 1.5), still = Agreement::Within(agree.still, 0.5);
  std::cout << "position agreement: moving " << agree.moving.size() << " snapshots, " << moving * 100
            << " % within 1.5; still " << agree.still.size() << " snapshots, " << still * 100 << " % within 0.5\n";
  RecordProperty("moving_within_1_5", std::to_string(moving));
  RecordProperty("still_within_0_5", std::to_string(still));
  EXPECT_GT(agree.moving.size(), 10u) << "the players ran";
  EXPECT_GE(moving, 0.95);
  EXPECT_GT(agree.still.size(), 10u);
  EXPECT_GE(still, 0.95);

  // Both clients applied the same arena events and counted the same steps onto breaking tiles:
  // every settled snapshot's tiles hash has its equal on the other client at the same wall time,
  // allowing one snapshot of lag.
  const TilesComparison ab = CompareTiles(ta, tb, endW), ba = CompareTiles(tb, ta, endW);
  std::cout << "tiles agreement: " << ab.same + ba.same << " of " << ab.compared + ba.compared << " snapshots ("
            << ab.changing + ba.changing << " taken while tiles changed set aside)\n";
  RecordProperty("tiles_agree", std::to_string(ab.same + ba.same) + "/" + std::to_string(ab.compared + ba.compared));
  EXPECT_GT(ab.compared, 20u);
  EXPECT_EQ(ab.same, ab.compared) << "A's snapshots matched on B";
  EXPECT_EQ(ba.same, ba.compared) << "B's snapshots matched on A";
}
