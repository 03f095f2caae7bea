// The local server goes away in the middle of a match: a headless client logs in again by
// itself once the server is back and plays its matches to the end; one whose server does not
// come back in time ends its run with a clear line and a failing status.
#include <gtest/gtest.h>

#include <regex>

#include "integration/support/SessionRig.h"

using namespace tbit;

namespace {

class LostServer : public ServerSuite<LostServer> {
 public:
  static std::vector<std::string> ServerSettings() { return {"TB_MATCH_SECONDS=10"}; }
};

/// What the client printed on its terminal (standard output and error).
std::string Terminal(const LiveClient& client) { return ReadFile(client.base + "/stderr.txt"); }

}  // namespace

TEST_F(LostServer, AClientLogsInAgainWhenTheServerIsBackAndOneWithoutItGivesUpInTime) {
  LiveClient back(*server, "it-lost-back", {"--matches", "2"}, 170);
  LiveClient gone(*server, "it-lost-gone", {"--matches", "2", "--give-up-after", "6"}, 170);
  ASSERT_TRUE(back.WaitFor("Room released", 60)) << back.Log();
  ASSERT_TRUE(gone.WaitFor("Room released", 30)) << gone.Log();
  server->Stop();
  const auto stopped = std::chrono::steady_clock::now();

  // Without a server for its 6 s the run ends with status 3 and says why.
  EXPECT_EQ(WaitExit(gone.pid, std::chrono::seconds(20)), 3) << Terminal(gone);
  gone.pid = -1;
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(12));
  EXPECT_NE(Terminal(gone).find("tilebrawl: giving up after 6 s without a game server (cannot connect to"), std::string::npos)
      << Terminal(gone);

  // The other one keeps trying, 1, 2, 4, 8 s apart, one line each; the server comes back after
  // about 20 s, while the client waits its 16 s.
  ASSERT_TRUE(back.WaitFor("logging in again in 16 s", 30)) << back.Log();
  ASSERT_TRUE(server->Start({"TB_MATCH_SECONDS=10"})) << ReadFile(server->dir.str() + "/start.out");
  EXPECT_GE(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(15));
  EXPECT_EQ(WaitExit(back.pid, std::chrono::seconds(150)), 0) << Terminal(back);
  back.pid = -1;

  const std::string out = Terminal(back);
  static const std::regex summary(R"(match (\d) over: place \d of \d, gold \d+, taken out \d+)");
  std::vector<std::string> matches;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), summary); it != std::sregex_iterator(); ++it)
    matches.push_back((*it)[1]);
  // The interrupted match did not count: two whole matches after the comeback.
  EXPECT_EQ(matches, (std::vector<std::string>{"1", "2"})) << out;
  const size_t lost = out.find("connection to the game server lost: ");
  const size_t interrupted = out.find("match 1 interrupted: it does not count");
  const size_t again = out.find("logged in again after ");
  ASSERT_NE(lost, std::string::npos) << out;
  ASSERT_NE(interrupted, std::string::npos) << out;
  ASSERT_NE(again, std::string::npos) << out;
  EXPECT_LT(again, out.find("match 1 over")) << out;
  for (const char* wait : {"in 1 s", "in 2 s", "in 4 s", "in 8 s", "in 16 s"})
    EXPECT_EQ(CountOf(out, std::string("logging in again ") + wait), 1) << wait << "\n" << out;
  // Back in the lobby with the account as stored: the same player, the gold of before (an
  // interrupted match credits nothing).
  const std::string log = back.Log();
  ASSERT_EQ(CountOf(log, kAccountLine), 2) << log;
  const auto first = AccountIn(log), second = AccountIn(log.substr(log.find(kAccountLine) + 1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->uid, first->uid);
  EXPECT_EQ(second->gold, first->gold);
  EXPECT_EQ(second->owned, first->owned);
}
