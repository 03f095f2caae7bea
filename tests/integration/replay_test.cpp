// Replays on real processes: two headless clients of ours play a short match against the local
// server and record it; the trace of one is then played back by the client binary with no
// server at all, itself recording, and the two traces must tell the same match. Traces that are
// cut off, malformed, of another version or without a match replay as far as they read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "integration/support/SessionRig.h"
#include "platform/Json.h"

using namespace tbit;
using tb::Json;

namespace {

std::vector<Json> ReadTrace(const std::string& path) {
  std::vector<Json> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    Json j = Json::parse(line, nullptr, false);
    if (!j.is_discarded()) lines.push_back(std::move(j));
  }
  return lines;
}

std::vector<const Json*> OfKind(const std::vector<Json>& trace, const std::string& kind) {
  std::vector<const Json*> out;
  for (const Json& j : trace)
    if (j["k"] == kind) out.push_back(&j);
  return out;
}

/// A replay of `trace` by the client binary, headless on the virtual clock, recording to
/// `record`: its exit code and log.
struct Replayed {
  int exitCode = -1;
  std::string log;
};
Replayed Replay(const std::string& dir, const std::string& trace, const std::string& record) {
  const std::string logPath = dir + "/replay.log";
  std::filesystem::create_directories(dir + "/data");
  pid_t pid = tbtest::Spawn({TB_CLIENT_BINARY, "--headless", "--clock", "virtual", "--persistent-data", dir + "/data",
                             "--log", logPath, "--quit-after", "300", "--replay", trace, "--record", record},
                            {}, dir + "/replay.out");
  Replayed r;
  r.exitCode = tbtest::WaitExit(pid, 120s);
  r.log = tbtest::ReadFile(logPath);
  return r;
}

/// The recorded trace's snapshots and the replay's, set side by side at the same recorded game
/// time (the replay's "replay" line says which of its times is which).
struct Comparison {
  std::vector<double> distances;  ///< every character alive in both, during the match
  std::vector<double> remotes;    ///< of those, the ones the recording client drew from received records
  size_t settledTiles = 0, sameTiles = 0;
  size_t snapshots = 0;
  size_t sameSteps = 0;  ///< snapshots taken after as many physics steps as the recorded one
};
Comparison Compare(const std::vector<Json>& recorded, const std::vector<Json>& replayed) {
  Comparison c;
  const auto anchor = OfKind(replayed, "replay");
  if (anchor.empty()) return c;
  const double offset = (*anchor[0])["at"].get<double>() - (*anchor[0])["t"].get<double>();
  const long long offsetSteps = std::llround(offset / 0.02);
  const auto ends = OfKind(recorded, "end");
  const double end = ends.empty() ? 1e9 : (*ends[0])["t"].get<double>();
  const auto snaps = OfKind(recorded, "snap");
  for (const Json* s : OfKind(replayed, "snap")) {
    const double t = (*s)["t"].get<double>() + offset;
    if (t >= end) break;
    auto near = std::min_element(snaps.begin(), snaps.end(), [t](const Json* a, const Json* b) {
      return std::abs((*a)["t"].get<double>() - t) < std::abs((*b)["t"].get<double>() - t);
    });
    if (near == snaps.end() || std::abs((**near)["t"].get<double>() - t) > 0.05) continue;
    ++c.snapshots;
    if ((*s).contains("s") && (**near).contains("s"))
      c.sameSteps += (*s)["s"].get<long long>() + offsetSteps == (**near)["s"].get<long long>();
    std::map<std::string, const Json*> was;
    for (const Json& ch : (**near)["chars"]) was[ch["u"]] = &ch;
    for (const Json& ch : (*s)["chars"]) {
      auto it = was.find(ch["u"]);
      if (it == was.end() || ch["dead"].get<bool>() || (*it->second)["dead"].get<bool>()) continue;
      const Json &p = ch["p"], &q = (*it->second)["p"];
      c.distances.push_back(std::hypot(p[0].get<double>() - q[0].get<double>(), p[2].get<double>() - q[2].get<double>()));
      if ((*it->second)["ctl"] == "remote") c.remotes.push_back(c.distances.back());
    }
    // A settled snapshot: the same tiles as the recorded one before it.
    if (near != snaps.begin() && (**(near - 1))["tiles"] == (**near)["tiles"]) {
      ++c.settledTiles;
      c.sameTiles += (*s)["tiles"] == (**near)["tiles"];
    }
  }
  return c;
}

/// The pushes of `trace` after its first line that `first` picks, as "route body" with the
/// physics steps of their frames.
std::vector<std::pair<std::string, long long>> PushesAfter(const std::vector<Json>& trace,
                                                            const std::function<bool(const Json&)>& first) {
  std::vector<std::pair<std::string, long long>> out;
  auto line = std::find_if(trace.begin(), trace.end(), first);
  if (line == trace.end()) return out;
  while (++line != trace.end())
    if ((*line)["k"] == "push") out.emplace_back((*line)["route"].get<std::string>() + " " + (*line)["body"].dump(), (*line)["s"]);
  return out;
}

/// A copy of the trace at `path` as a client that did not count its frames wrote it: no "s".
std::string WithoutSteps(const std::string& path, const std::string& to) {
  std::ofstream out(to);
  for (Json line : ReadTrace(path)) {
    line.erase("s");
    out << line.dump() << "\n";
  }
  return to;
}

double Percentile95(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(0.95 * static_cast<double>(v.size() - 1))];
}

class Replays : public ServerSuite<Replays> {
 public:
  static std::vector<std::string> ServerSettings() { return {"TB_MATCH_SECONDS=20"}; }
  /// The recorded match, made once for the suite: both clients' traces.
  static void SetUpTestSuite() {
    ServerSuite<Replays>::SetUpTestSuite();
    if (!server->running) return;
    traceA = server->dir.str() + "/trace-a.jsonl";
    const std::string traceB = server->dir.str() + "/trace-b.jsonl";
    LiveClient a(*server, "it-replay-a", {"--autoplay-players", "2", "--record", traceA}, 200);
    terminalA = a.base + "/stderr.txt";
    if (!a.WaitFor("ShowRoomWin", 15)) return;
    LiveClient b(*server, "it-replay-b", {"--autoplay-players", "2", "--record", traceB}, 200);
    // The second lobby is the way back from the match.
    recorded = a.WaitFor("Scene loaded: MainUI", 150, 2);
  }
  static inline std::string traceA;
  static inline std::string terminalA;  ///< what client A wrote to its terminal
  static inline bool recorded = false;
};

}  // namespace

TEST_F(Replays, AReplayedTwoClientMatchShowsTheCharactersTilesAndRankingOfTheRecording) {
  ASSERT_TRUE(recorded) << "the match was not recorded";
  const std::vector<Json> recordedTrace = ReadTrace(traceA);
  struct Case {
    const char* name;
    std::string trace;
    bool frames;  ///< the trace tells each line's frame ("s"): the replay runs the recorded frames
  };
  const std::string dir = server->dir.str();
  const std::vector<Case> cases = {
      {"as recorded", traceA, true},
      {"by an older client, without frames", WithoutSteps(traceA, dir + "/trace-a-older.jsonl"), false},
  };
  std::vector<Json> asRecorded;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string name = k.frames ? "replay" : "replay-older";
    const std::string out = dir + "/" + name + ".jsonl";
    const Replayed run = Replay(dir + "/" + name, k.trace, out);
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(CountOf(run.log, "replay: over"), 1) << run.log;
    EXPECT_EQ(CountOf(run.log, "TalkingDataC: session started"), 0) << "a replay is no session of the player's";

    const std::vector<Json> replayed = ReadTrace(out);
    const Comparison c = Compare(recordedTrace, replayed);
    const double p95 = Percentile95(c.distances);
    std::cout << "replay agreement (" << k.name << "): " << c.distances.size() << " character positions in " << c.snapshots
              << " snapshots, p95 " << p95 << " units; tiles " << c.sameTiles << " of " << c.settledTiles
              << " settled; " << c.sameSteps << " snapshots after the recorded physics steps\n";
    EXPECT_GT(c.snapshots, 20u) << "the replay's snapshots fall on the recorded ones";
    EXPECT_GT(c.distances.size(), 6 * 20u);
    EXPECT_LE(p95, 0.3);
    EXPECT_GT(c.settledTiles, 10u);
    const auto endA = OfKind(recordedTrace, "end"), endR = OfKind(replayed, "end");
    ASSERT_EQ(endA.size(), 1u);
    ASSERT_EQ(endR.size(), 1u);
    EXPECT_EQ((*endR[0])["ranking"], (*endA[0])["ranking"]);
    if (!k.frames) {
      // Without the frames a push that changes the arena is applied on the replay's own frame:
      // after a recording's long frame that may be a step from where the recording applied it,
      // and a snapshot near the change can differ.
      EXPECT_GE(c.sameTiles * 10, c.settledTiles * 9);
      continue;
    }
    // Run as recorded: every snapshot and every push of the match after as many physics steps,
    // so every settled arena is the recorded one.
    EXPECT_EQ(c.sameTiles, c.settledTiles);
    // On two busy cores one snapshot of a run has been seen a step away from the recorded one
    // while every tiles hash still agreed; more than one is a replay that lost the frames.
    EXPECT_GE(c.sameSteps + 1, c.snapshots);
    // The characters the recording drew from received records are played from them in the
    // same frames and steps: drawn where they were, to the centimetre of the snapshots (on busy
    // cores a few within some centimetres more; records fed a step late are 0.2 off).
    ASSERT_GT(c.remotes.size(), 20u);
    std::vector<double> remotes = c.remotes;
    std::sort(remotes.begin(), remotes.end());
    EXPECT_LE(remotes[remotes.size() * 95 / 100], 0.015);
    EXPECT_LE(remotes.back(), 0.1);
    const Json& anchor = *OfKind(replayed, "replay").at(0);
    const long long shift = std::llround((anchor["at"].get<double>() - anchor["t"].get<double>()) / 0.02);
    const long long created = (*OfKind(recordedTrace, "roster").at(0))["s"].get<long long>();
    const auto pushesR = PushesAfter(replayed, [](const Json& l) { return l["k"] == "replay"; });
    const auto pushesA = PushesAfter(recordedTrace, [](const Json& l) { return l["k"] == "push" && l["route"] == "onGameStart"; });
    ASSERT_GT(pushesR.size(), 10u);
    ASSERT_GE(pushesA.size(), pushesR.size());
    size_t afterCreation = 0;
    for (size_t i = 0; i < pushesR.size(); ++i) {
      ASSERT_EQ(pushesR[i].first, pushesA[i].first) << "the match's pushes, in order";
      // What came while the match loaded is played when its characters exist.
      if (pushesA[i].second <= created) continue;
      ++afterCreation;
      EXPECT_EQ(pushesR[i].second + shift, pushesA[i].second) << "after the recorded physics steps: " << pushesA[i].first;
    }
    EXPECT_GT(afterCreation, 10u);
    asRecorded = replayed;
  }

  // The terminal's progress lines tell the round trip and the relay's counts: the live client
  // sent and received records; the replay received them all from the trace and sent none.
  const std::regex progress("match 1  [0-9]+:[0-9]{2} left .* fps  round trip ([0-9]+ ms|-)  relay ([0-9]+) out, ([0-9]+) in, "
                            "[0-9]+ stale, [0-9]+ late");
  std::smatch live, replayedLine;
  const std::string liveOut = ReadFile(terminalA), replayOut = ReadFile(server->dir.str() + "/replay/replay.out");
  ASSERT_TRUE(std::regex_search(liveOut, live, progress)) << liveOut.substr(0, 3000);
  EXPECT_NE(live[1].str(), "-");
  EXPECT_GT(std::stoi(live[1].str()), 0);
  EXPECT_GT(std::stoi(live[2].str()), 0);
  EXPECT_GT(std::stoi(live[3].str()), 0);
  ASSERT_TRUE(std::regex_search(replayOut, replayedLine, progress)) << replayOut.substr(0, 3000);
  EXPECT_EQ(replayedLine[1].str(), "-") << "no server, no round trip";
  EXPECT_EQ(replayedLine[2].str(), "0");
  EXPECT_GT(std::stoi(replayedLine[3].str()), 0);

  // Every character of the replay is driven by the recorded records: none is its own or a robot.
  for (const Json* s : OfKind(asRecorded, "snap"))
    for (const Json& ch : (*s)["chars"]) EXPECT_EQ(ch["ctl"], "remote") << ch.dump();
}

TEST_F(Replays, ABrokenTraceReplaysAsFarAsItReadsAndSaysWhereItStopped) {
  ASSERT_TRUE(recorded) << "the match was not recorded";
  std::vector<std::string> lines;
  {
    std::ifstream in(traceA);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  // The line numbers of the start push and of the middle of the match.
  size_t start = 0, middle = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("\"route\":\"onGameStart\"") != std::string::npos) start = i;
  for (size_t i = start, snaps = 0; i < lines.size() && !middle; ++i)
    if (lines[i].find("\"k\":\"snap\"") != std::string::npos && ++snaps == 20) middle = i;
  ASSERT_GT(start, 0u);
  ASSERT_GT(middle, start);
  const std::string mid = std::to_string(middle + 1);

  struct Case {
    const char* name;
    std::function<void(std::vector<std::string>&)> edit;
    int exitCode;
    std::vector<std::string> told;  ///< log texts that must appear
    bool snapshotsAfterMiddle;      ///< the replay goes on past the damage
  };
  const std::vector<Case> cases = {
      {"cut", [&](auto& l) { l.resize(middle + 1); l.back().resize(l.back().size() / 2); }, 0,
       {"replay: stopped where the trace stops, line " + mid + ": not a JSON object"}, false},
      {"malformed", [&](auto& l) { l[middle] = R"({"t":1.0,"w":1,"k":"push","body":{}})"; }, 0,
       {"replay: stopped where the trace stops, line " + mid + ": a \"push\" without \"route\" or \"body\""}, false},
      {"other-version", [&](auto& l) { l[0] = R"({"t":0.0,"w":1,"k":"trace","version":99})"; }, 0,
       {"replay: trace version 99, this client writes 1; replaying as far as it reads", "replay: over"}, true},
      {"no-match", [&](auto& l) { l.resize(start); }, 1, {"holds no match to replay"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> edited = lines;
    c.edit(edited);
    const std::string dir = server->dir.str() + "/broken-" + c.name;
    std::filesystem::create_directories(dir);
    {
      std::ofstream out(dir + "/trace.jsonl");
      for (const std::string& l : edited) out << l << "\n";
    }
    const Replayed run = Replay(dir, dir + "/trace.jsonl", dir + "/replayed.jsonl");
    EXPECT_EQ(run.exitCode, c.exitCode) << run.log;
    for (const std::string& text : c.told) EXPECT_EQ(CountOf(run.log, text), 1) << text << "\n" << run.log;
    if (c.exitCode != 0) continue;
    // What was read was played: snapshots up to the damage, and past it only when reading went on.
    const std::vector<Json> replayed = ReadTrace(dir + "/replayed.jsonl");
    const auto anchor = OfKind(replayed, "replay");
    ASSERT_EQ(anchor.size(), 1u);
    const double offset = (*anchor[0])["at"].get<double>() - (*anchor[0])["t"].get<double>();
    const double damageAt = Json::parse(lines[middle])["t"].get<double>();
    size_t before = 0, after = 0;
    for (const Json* s : OfKind(replayed, "snap")) ((*s)["t"].get<double>() + offset < damageAt - 0.6 ? before : after) += 1;
    EXPECT_GE(before, 15u);
    if (c.snapshotsAfterMiddle) {
      EXPECT_GT(after, 10u);
    } else {
      EXPECT_LE(after, 2u);
    }
  }
}
