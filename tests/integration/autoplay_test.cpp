// Headless clients that play by themselves against the local server (20-second matches): a
// client alone with five robots, and three clients playing two matches back to back.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "integration/support/SessionRig.h"
#include "platform/Json.h"

using namespace tbit;
using tb::Json;

namespace {

class Autoplay : public ServerSuite<Autoplay> {
 public:
  static std::vector<std::string> ServerSettings() { return {"TB_MATCH_SECONDS=20"}; }
};

/// The summary lines a client printed on standard output.
std::vector<std::string> Summaries(const std::string& out) {
  // The place and the player count are one digit each, so a summary with a two-digit place would
  // not be found. The pattern has no anchors and picks summaries out of surrounding log text.
  static const std::regex summary(R"(match \d+ over: place \d of \d, gold \d+, taken out \d+)");
  std::vector<std::string> lines;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), summary); it != std::sregex_iterator(); ++it)
    lines.push_back(it->str());
  return lines;
}

}  // namespace

TEST_F(Autoplay, AClientWithFiveRobotsPlaysToTheEndWithTheRobotsMovingGatheringGoldAndUsingItems) {
  LiveClient client(*server, "it-robots-alone", {"--matches", "1", "--record", server->dir.str() + "/robots.jsonl"}, 90);
  EXPECT_EQ(WaitExit(client.pid, std::chrono::seconds(100)), 0);
  // Once waited for, the process number may be given to another process, so the client object must
  // not keep it.
  client.pid = -1;
  const std::string out = ReadFile(client.base + "/stderr.txt");
  EXPECT_EQ(Summaries(out).size(), 1u) << out.substr(0, 2000);

  // From the trace: which robots sent records, moved, gained gold and used items.
  std::set<std::string> robots, sent, used;
  std::map<std::string, std::pair<double, double>> first;
  std::set<std::string> moved;
  std::map<std::string, int> gold;
  std::ifstream in(server->dir.str() + "/robots.jsonl");
  for (std::string line; std::getline(in, line);) {
    // With exceptions turned off, a line that is not valid JSON, such as one cut short, comes back
    // as discarded and is skipped.
    Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded()) continue;
    if (j["k"] == "tx") {
      const std::string uid = j["u"], record = j["x"];
      sent.insert(uid);
      // A search that may match only at position 0 is a starts-with test.
      if (record.rfind("a|", 0) == 0) used.insert(uid);
    }
    if (j["k"] != "snap") continue;
    for (const Json& c : j["chars"]) {
      if (c["ctl"] != "ai") continue;
      const std::string uid = c["u"];
      robots.insert(uid);
      // Only x and z are taken, so a change in the middle coordinate alone is not movement.
      const std::pair<double, double> at{c["p"][0].get<double>(), c["p"][2].get<double>()};
      if (!first.count(uid)) first[uid] = at;
      // Distance is measured from the robot's first snapshot, not the previous one: from (0, 0) to
      // (0.6, 0.9) is about 1.08 and counts. A robot that walks back later stays in the set.
      if (std::hypot(at.first - first[uid].first, at.second - first[uid].second) > 1) moved.insert(uid);
      // Keeps the highest amount seen, so gold of 0, 3, 1 over three snapshots gives 3 and a later
      // loss does not hide the pickup.
      gold[uid] = std::max(gold[uid], c["gold"].get<int>());
    }
  }
  // Stops here on a wrong count, since the loop below would check nothing if the set were empty.
  ASSERT_EQ(robots.size(), 5u);
  int gathered = 0;
  for (const std::string& r : robots) {
    EXPECT_TRUE(sent.count(r)) << "robot " << r << " sent no record";
    EXPECT_TRUE(moved.count(r)) << "robot " << r << " never moved";
    gathered += gold[r] > 0;
  }
  EXPECT_GT(gathered, 0) << "no robot picked up gold";
  EXPECT_FALSE(used.empty()) << "no item was used";
}

TEST_F(Autoplay, ThreeClientsPlayTwoMatchesBackToBackAndEndWithTheirSummaries) {
  std::vector<std::unique_ptr<LiveClient>> clients;
  for (int i = 0; i < 3; ++i)
    clients.push_back(std::make_unique<LiveClient>(*server, "it-autoplay-" + std::to_string(i),
                                                   std::vector<std::string>{"--matches", "2"}, 170));
  for (auto& c : clients) {
    EXPECT_EQ(WaitExit(c->pid, std::chrono::seconds(180)), 0) << c->base;
    c->pid = -1;
    const std::string out = ReadFile(c->base + "/stderr.txt");
    const std::vector<std::string> lines = Summaries(out);
    ASSERT_EQ(lines.size(), 2u) << out.substr(0, 2000);
    EXPECT_EQ(lines[0].rfind("match 1 over: ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("match 2 over: ", 0), 0u);
    // The terminal is for the person: besides progress and summaries at most a few warnings
    // (the game's own diagnostic lines go to the log file).
    static const std::regex forPeople(R"(match \d+ (over: .*|\s+\d+:\d\d left .* fps\b.*))");
    std::istringstream terminal(out);
    std::string other;
    int others = 0;
    for (std::string line; std::getline(terminal, line);)
      if (!std::regex_match(line, forPeople)) ++others, other += line + "\n";
    EXPECT_LE(others, 3) << other;
    // The rooms seat six, robots filling the empty seats: every match had six participants,
    // whoever left before its end.
    for (const std::string& line : lines) EXPECT_NE(line.find(" of 6,"), std::string::npos) << line;
  }
}
