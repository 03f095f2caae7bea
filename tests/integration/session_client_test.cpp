// The client binary, headless on the real clock, logging in against the real local server.
#include <gtest/gtest.h>

#include "config/SkinConfig.h"
#include "engine/Log.h"
#include "integration/support/SessionRig.h"
#include "platform/Json.h"

using namespace tbit;

namespace {

// Runs the client as a child process and judges it by what it leaves behind: log lines, exit code,
// stored settings and the recorded request trace. A test waits for a log line, quits the client,
// then reads the files, so they are no longer being written. The tests share the suite's one
// server and its accounts outlive a test, so each test has device ids of its own.
class SessionClient : public ServerSuite<SessionClient> {};

// Every role's first skin, as "role:skin" joined by blanks, from the shipped skin table.
std::string StarterSkins() {
  std::string text = ReadFile(std::string(TB_SOURCE_ROOT) + "/content/StreamingAssets/Config/SkinConfig.json");
  engine::Log::SetQuiet(true);
  SkinConfig table;
  table.Do(tb::Json::parse(text));
  engine::Log::SetQuiet(false);
  std::string out;
  // The role is the index in the table, and front() needs at least one skin for each role. First
  // skins 101 and 201 would give "0:101 1:201".
  for (size_t role = 0; role < table.GetAll().size(); ++role)
    out += (out.empty() ? "" : " ") + std::to_string(role) + ":" + std::to_string(table.GetAll()[role].front().id);
  return out;
}

}  // namespace

TEST_F(SessionClient, ANewDeviceLogsInToTheLobbyWithTheStarterSkinsAndKeepsItsAccountNextRun) {
  ClientRun first = RunClientUntil(*server, "it-device-new", "Scene loaded: MainUI", 20);
  ASSERT_TRUE(first.saw) << first.log;
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_NE(first.log.find(" _connection connect "), std::string::npos);
  // The newlines on both sides make this match a whole log line, not a part of a longer one.
  EXPECT_NE(first.log.find("\nOnUpenUpOver\n"), std::string::npos);
  EXPECT_NE(first.log.find("Scene loaded: Loading"), std::string::npos);
  EXPECT_NE(first.log.find("Scene loaded: MainUI"), std::string::npos);
  // The message is built only when the check fails, so find has a position there; substr would
  // throw on npos.
  EXPECT_EQ(first.log.find("ERROR"), std::string::npos) << first.log.substr(first.log.find("ERROR"), 200);
  auto account = AccountIn(first.log);
  ASSERT_TRUE(account);
  EXPECT_FALSE(account->uid.empty());
  EXPECT_EQ(account->gold, 500) << "the server's starting gold";
  EXPECT_EQ(account->owned, StarterSkins());

  // Only the device id is the same: each run gets a new, empty client folder, so the account can
  // only come back from the server.
  ClientRun second = RunClientUntil(*server, "it-device-new", "Scene loaded: MainUI", 20);
  EXPECT_TRUE(second.saw) << second.log;
  EXPECT_EQ(second.exitCode, 0);
  auto again = AccountIn(second.log);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->uid, account->uid);
  EXPECT_EQ(again->gold, account->gold);
  EXPECT_EQ(again->use, account->use);

  ClientRun other = RunClient(*server, "it-device-other", 20);
  auto otherAccount = AccountIn(other.log);
  ASSERT_TRUE(otherAccount);
  EXPECT_NE(otherAccount->uid, account->uid) << "another device is another account";
}

TEST_F(SessionClient, TheTerminatingSignalsEndAHeadlessRunCleanlyAndKeepItsSettings) {
  for (auto [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
    LiveClient client(*server, "it-device-signals", {});
    ASSERT_TRUE(client.WaitFor("Scene loaded: MainUI", 20)) << client.Log();
    EXPECT_EQ(client.Quit(signal), 0) << name;
    EXPECT_EQ(CountOf(client.Log(), std::string("Quit on ") + name), 1) << client.Log();
    // The lobby stores the first-run sound settings as it starts.
    const std::string prefs = ReadFile(client.base + "/data/playerprefs.json");
    // This parse returns a discarded value instead of throwing, so a half-written file fails here
    // with its text shown.
    EXPECT_FALSE(tb::Json::parse(prefs, nullptr, false).is_discarded()) << prefs;
    EXPECT_NE(prefs.find("\"SOUND\""), std::string::npos) << name << ": " << prefs;
  }
}

TEST_F(SessionClient, AServerErrorCodeShowsItsTableTextInTheWarningPanelAndHoldsTheLogIn) {
  // The gate refuses device ids longer than it keeps.
  const std::string trace = server->dir.str() + "/refused.jsonl";
  LiveClient client(*server, std::string(200, 'd'), {"--record", trace});
  ASSERT_TRUE(client.WaitFor("ERROR  Bad request ", 20)) << client.Log();
  // Past the end of the intro the log-in would go on to the lobby.
  ASSERT_TRUE(client.WaitFor("Login intro over", 20)) << client.Log();
  EXPECT_EQ(client.Quit(), 0);
  const std::string log = client.Log();
  EXPECT_NE(ReadFile(trace).find("gate.gateHandler.getEntryByDevice"), std::string::npos) << "the trace names requests";
  // No queryEntry in the trace means the log-in stopped at the refused first request.
  EXPECT_EQ(ReadFile(trace).find("gate.gateHandler.queryEntry"), std::string::npos);
  EXPECT_EQ(log.find("Scene loaded: MainUI"), std::string::npos);
  EXPECT_FALSE(AccountIn(log));
}

TEST_F(SessionClient, NoServerAtTheConfiguredAddressIsANetworkError) {
  LocalServer none;  // never started: its ports are free
  none.portBase = FreePortBase();
  none.gateHost = "127.0.0.1";
  // With a port base of 20000 the client is sent to gate port 20014, where nothing listens.
  // `running` stays false, so the destructor has no server to stop.
  none.gatePort = none.portBase + 14;
  ClientRun run = RunClientUntil(none, "it-device-alone", "ERROR  Network error, reason: ", 20);
  EXPECT_TRUE(run.saw) << run.log;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.log.find(" _connection connect "), std::string::npos);
}
