// Start-up and the log-in chain of the session controller, over a scripted protocol transport.
#include "session_fixture.h"

#include <functional>

#include "engine/Application.h"
#include "session/LoginAniWait.h"

using namespace sessiontest;

namespace {

// Runs the session controller against scripted servers: a test starts the world, answers the
// controller's requests one at a time and checks what was sent, shown and logged. The answers must
// follow the chain, gate, then connector, then city, because each step uses what the one before it
// returned. Settings and user data sit in shared instances, so tests that play several cases drop
// the world and reset the singletons after each case. Times are read from the engine's clock,
// which moves as the world runs its frames.
class SessionLogin : public SessionTest {};

}  // namespace

TEST_F(SessionLogin, StartUpReadsTheSettingsShowsTheVersionAndConnectsToTheGate) {
  Start();
  EXPECT_EQ(Center()->_deviceInfo, kDevice);
  EXPECT_TRUE(engine::Screen::neverSleep());
  EXPECT_EQ(TextAt("version"), "vertion: 9.8.7");
  ASSERT_NE(Net(), nullptr);
  EXPECT_TRUE(Net()->IsOpen());
  EXPECT_EQ(Net()->Host(), "10.1.2.3");
  EXPECT_EQ(Net()->Port(), 3014);
  // The value can differ between runs, so the test pins the range, 1 to 4 with both ends allowed.
  EXPECT_GE(ConnectionCenter::_colorType, 1);
  EXPECT_LE(ConnectionCenter::_colorType, 4);
}

TEST_F(SessionLogin, ChainRunsGateConnectorCityPassingTheCredentialsOnAsReceived) {
  Start();
  AcceptAndHandshake();
  Sent byDevice = Expect("gate.gateHandler.getEntryByDevice");
  EXPECT_TRUE(log.Contains(" _connection connect "));
  EXPECT_EQ(byDevice.body.dump(), R"({"deviceInfo":"device-42"})");

  Json entry = EntryByDevice();
  entry["password"] = 98765;  // not a string: it goes back exactly as it came
  Respond(byDevice, entry);
  Sent query = Expect("gate.gateHandler.queryEntry");
  // The number must come back without quotes; turning it into text on the way would send "98765"
  // and fail here.
  EXPECT_EQ(query.body.dump(), R"({"name":"Player10001","password":98765})");

  Respond(query, QueryEntry());
  Frames();
  EXPECT_EQ(transports.size(), 1u) << "the same protocol client goes on to the connector";
  // One open for the gate and one for the connector, both made by the single client counted above.
  EXPECT_EQ(Net()->OpenCount(), 2);
  EXPECT_EQ(Net()->Host(), "127.0.0.7");
  EXPECT_EQ(Net()->Port(), 3150) << "the port's text is parsed";
  EXPECT_EQ(UserInfo::Instance().UID, "10001");

  // The connection to the connector is a new one, so it needs its own accept and handshake before
  // the entry request can be expected.
  AcceptAndHandshake();
  Sent enter = Expect("connector.entryHandler.entry");
  EXPECT_EQ(enter.body.dump(), R"({"uid":"10001"})");
  Respond(enter, {{"code", 200}});
  Sent info = Expect("city.cityHandler.getPlayerInfo");
  EXPECT_EQ(info.body.dump(), R"({"uid":"10001"})");

  Json player = PlayerInfo();
  // Elements without both members, or of the wrong kinds, are skipped.
  player["role"].push_back({{"roleId", 2}});
  player["role"].push_back({{"skin", {300}}});
  player["role"].push_back({{"roleId", "3"}, {"skin", {400}}});
  player["role"].push_back({{"roleId", 0}, {"skin", {101}}});  // a role seen before: the first list wins
  Respond(info, player);
  Frames();
  const UserInfo& user = UserInfo::Instance();
  EXPECT_EQ(user.GOLD, 500);
  EXPECT_EQ(user.PERSON, 1);
  EXPECT_EQ(user.SKIN, 203);
  EXPECT_EQ(user.NAME, "Player10001");
  using Roles = std::vector<std::pair<int, std::vector<int>>>;
  // Three of the four added elements are skipped, for a missing roleId, a missing skin list and a
  // text roleId. The fourth repeats role 0, whose earlier list {100} stays, so {101} appears
  // nowhere.
  EXPECT_EQ(user._haveSkinDic, (Roles{{0, {100}}, {1, {200, 203}}}));
  EXPECT_TRUE(Center()->_loginLogicOver);
  EXPECT_FALSE(WarnShown());
}

// Each case supplies a function that plays the servers up to its stall; the loop at the end then
// makes the same checks for all of them, so a new case needs just a name, a script and a piece of
// the expected text.
TEST_F(SessionLogin, ALogInStepThatCannotGoOnShowsItsReasonWithTheRetryAndLogsInAgain) {
  struct StallCase {
    const char* name;
    std::function<void()> play;  ///< plays the servers up to the stall
    const char* reason;                       ///< part of the warning's text
  };
  // The entry is captured by value because the returned function runs later, in the loop over the
  // cases, when the caller's variable is already gone.
  auto gateAnswer = [this](Json entry) {
    return [this, entry] {
      AcceptAndHandshake();
      Respond(Expect("gate.gateHandler.getEntryByDevice"), entry);
    };
  };
  std::vector<StallCase> cases;
  // One case per member: it is removed from an otherwise complete answer, and its key serves as
  // case name and as the text the warning must contain. The keys therefore have to be spelled as
  // the answer spells them, versionPaht included.
  for (const char* missing : {"name", "password", "resServerHost", "resServerPort", "resPath", "versionPaht"}) {
    Json entry = EntryByDevice();
    entry.erase(missing);
    cases.push_back({missing, gateAnswer(entry), missing});
  }
  // Code -300 is reported by its number, while code 500 further down is reported by its text,
  // "Request failed".
  cases.push_back({"silent refusal at the gate", gateAnswer({{"code", -300}}), "getEntryByDevice refused: code -300"});
  cases.push_back({"queryEntry without a connector",
                   [this] {
                     AcceptAndHandshake();
                     Respond(Expect("gate.gateHandler.getEntryByDevice"), EntryByDevice());
                     Respond(Expect("gate.gateHandler.queryEntry"), {{"code", 200}, {"uid", "10001"}});
                   },
                   "names no connector"});
  cases.push_back({"entry refused with a table text",
                   [this] {
                     AcceptAndHandshake();
                     Respond(Expect("gate.gateHandler.getEntryByDevice"), EntryByDevice());
                     Respond(Expect("gate.gateHandler.queryEntry"), QueryEntry());
                     Frames();
                     AcceptAndHandshake();
                     Respond(Expect("connector.entryHandler.entry"), {{"code", 500}});
                   },
                   "connector.entryHandler.entry refused: Request failed"});
  cases.push_back({"account refused silently",
                   [this] {
                     LogInUpToPlayerInfo();
                     Respond(Expect("city.cityHandler.getPlayerInfo"), {{"code", -300}});
                   },
                   "getPlayerInfo refused: code -300"});
  for (const StallCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A case must not find transports or pending messages of the case before it.
    transports.clear();
    pending.clear();
    Start();
    c.play();
    Frames();
    ASSERT_TRUE(WarnShown()) << "a stall with no message";
    EXPECT_NE(TextAt("Warn/Di/Text").find("Network error, reason: "), std::string::npos) << TextAt("Warn/Di/Text");
    EXPECT_NE(TextAt("Warn/Di/Text").find(c.reason), std::string::npos) << TextAt("Warn/Di/Text");
    EXPECT_EQ(TextAt("Warn/Di/Close/Label"), "Retry");
    EXPECT_TRUE(log.Contains("logging in again in 1 s"));
    // Without a press of the retry the back-off logs in again, from the gate.
    ConnectionCenter* stalled = Center();
    // The back-off is 1 s; the extra 0.1 s leaves room for the frames in which the new log-in
    // starts. The old controller's pointer is kept for comparison and is not dereferenced, since a
    // different controller is expected by then.
    world->RunFor(1.1);
    EXPECT_NE(Center(), stalled);
    EXPECT_EQ(Net()->Host(), "10.1.2.3");
    EXPECT_TRUE(Net()->IsOpen());
    world.reset();
    ResetSingletons();
  }
}

TEST_F(SessionLogin, AQueryEntryPortThatIsNotANumberConnectsToPortZero) {
  Start();
  AcceptAndHandshake();
  Respond(Expect("gate.gateHandler.getEntryByDevice"), EntryByDevice());
  Json query = QueryEntry();
  // Leading digits do not count: "31x" gives port 0, not 31, while the host from the same answer
  // is still used.
  query["port"] = "31x";
  Respond(Expect("gate.gateHandler.queryEntry"), query);
  Frames();
  EXPECT_EQ(Net()->Host(), "127.0.0.7");
  EXPECT_EQ(Net()->Port(), 0);
}

// When the log-in screen leaves: the later of the account (without a notice) and the 2-second
// intro. A notice that comes before the end of the intro holds the screen.
struct HoldCase {
  const char* name;
  double accountAt;  ///< seconds after start-up
  const char* info;  ///< nullptr: no "info" member
  bool leaves;
  // Not read when leaves is false; the holding case just puts 0 here.
  double leavesAt;   ///< seconds, when it leaves
  bool noticeShown;
};

// Holds back the account answer until accountAt, then watches frame by frame for the screen to
// leave. With the intro ending at 2.0 s, an account at 0.5 s gives 2.0 and one at 2.5 s gives 2.5.
TEST_F(SessionLogin, TheLogInScreenLeavesAtTheLaterOfAccountAndIntro) {
  const HoldCase cases[] = {
      {"account first", 0.5, nullptr, true, 2.0, false},
      {"intro first", 2.5, nullptr, true, 2.5, false},
      {"one-character info is no notice", 0.5, "x", true, 2.0, false},
      {"notice before the intro's end holds", 0.5, "Season two starts today", false, 0, true},
      {"notice after the intro's end", 2.5, "Season two starts today", true, 2.5, true},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    transports.clear();
    pending.clear();
    Start();
    double start = engine::Time::time();
    LogInUpToPlayerInfo();
    Sent info = Expect("city.cityHandler.getPlayerInfo");
    // The log-in itself has used some game time, which is subtracted: if it took 0.1 s, an
    // accountAt of 0.5 leaves 0.4 s to run.
    world->RunFor(c.accountAt - (engine::Time::time() - start));
    EXPECT_FALSE(LoginScreenLeaving()) << "never before the account";
    Json body = PlayerInfo();
    if (c.info) body["info"] = c.info;
    Respond(info, body);
    double leftAt = -1;
    // Records the first frame on which the screen is leaving. The 3.5 s limit counts from the
    // account answer, so even an answer at 0.5 s is watched until 4.0 s, well past the intro,
    // before the screen counts as held.
    world->RunUntil([&] {
      if (leftAt < 0 && LoginScreenLeaving()) leftAt = engine::Time::time() - start;
      return leftAt >= 0;
    }, 3.5);
    EXPECT_EQ(leftAt >= 0, c.leaves);
    if (c.leaves) {
      // The moment is seen at a frame's end, so it can be slightly later than the exact time.
      EXPECT_NEAR(leftAt, c.leavesAt, 0.05);
    }
    EXPECT_TRUE(Center()->_loginAniOver);
    EXPECT_EQ(Child("WarnNew")->activeSelf(), c.noticeShown);
    if (c.noticeShown) {
      EXPECT_EQ(TextAt("WarnNew/Di/Text"), c.info);
    }
    // A shown notice keeps this flag false even in the last case, where the screen has already
    // left.
    EXPECT_EQ(Center()->_loginLogicOver, !c.noticeShown);
    world.reset();
    ResetSingletons();
  }
}

TEST_F(SessionLogin, TheIntroWaitCallsLoginOverOnceAfterExactlyOneHundredSteps) {
  Start();
  auto* wait = Child("Login/Logo")->GetComponent<LoginAniWait>();
  ASSERT_NE(wait, nullptr);
  world->RunUntil([&] { return wait->_start; }, 0.5);  // the intro's first event starts it
  ASSERT_TRUE(wait->_start);
  int steps = 0;
  // Steps are worked out from the counted time divided by the step length, rounded to absorb float
  // error. The bound of 200 ends the loop if the wait does not stop by itself.
  while (wait->_start && steps < 200) {
    world->Frame();
    steps = static_cast<int>(std::lround(wait->_startTime / engine::Time::fixedDeltaTime()));
  }
  EXPECT_EQ(steps, 100);
  EXPECT_TRUE(Center()->_loginAniOver);
  float counted = wait->_startTime;
  world->RunFor(0.5);
  // Exact float equality is right here: the field must not have been written again.
  EXPECT_EQ(wait->_startTime, counted) << "the wait stops counting once it has called";
}

TEST_F(SessionLogin, TheCoverClosingOverTheLogInScreenLeadsThroughLoadingToTheLobby) {
  Start();
  LogIn();
  std::vector<std::string> scenes;
  ASSERT_TRUE(world->RunUntil([&] {
    std::string now = engine::SceneManager::GetActiveSceneName();
    // Adds a name only when it differs from the last one, so many frames in one scene give one
    // entry and the list shows the order of the changes.
    if (scenes.empty() || scenes.back() != now) scenes.push_back(now);
    return now == "MainUI";
  }, 5.0));
  EXPECT_EQ(scenes, (std::vector<std::string>{"Login", "Loading", "MainUI"}));
  EXPECT_TRUE(log.Contains("OnUpenUpOver"));
  EXPECT_TRUE(log.Contains("Scene loaded: MainUI"));
  // The session canvas lives on with its controller and connection.
  EXPECT_NE(Center(), nullptr);
  EXPECT_NE(engine::GameObject::Find("Canvas/Loading"), nullptr);
  EXPECT_EQ(ConnectionCenter::Connection()->GetState(), State::Connected);
}

// ---- settings file

struct ConfigCase {
  const char* name;
  const char* text;
  const char* ip;
  int port;
  int v1;
  const char* label;  ///< version label after start-up
  // Whether the log must mention Config.json.
  bool errorLogged;
};

// Members are judged one by one: in "wrong kinds" the IP, PORT and VersionRes1 values are rejected
// and stay "", 2010 and 0, yet VersionShow still applies. An empty file is no error and leaves the
// label empty, whereas a valid object without VersionShow gives the bare prefix.
TEST_F(SessionLogin, SettingsFileKeysApplyAndBadOnesKeepTheirDefaults) {
  const ConfigCase cases[] = {
      {"only IP", R"({"IP": "10.9.9.9"})", "10.9.9.9", 2010, 0, "vertion: ", false},
      {"empty file", "", "", 2010, 0, "", false},
      {"not an object", "[1, 2]", "", 2010, 0, "", true},
      {"not JSON", "{\"IP\": ", "", 2010, 0, "", true},
      {"wrong kinds", R"({"IP": 5, "PORT": "3014", "VersionRes1": 2.5, "VersionShow": "1.0"})", "", 2010, 0,
       "vertion: 1.0", true},
      {"all keys", R"({"VersionShow": "2.1", "IP": "::1", "PORT": 4000, "VersionRes1": 7, "Other": true})", "::1", 4000,
       7, "vertion: 2.1", false},
  };
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.name);
    transports.clear();
    configText = c.text;
    // Without this, an error logged by an earlier case would satisfy the Config.json check of a
    // later one.
    log.Clear();
    Start();
    const VertionConfig& cfg = VertionConfig::Instance();
    EXPECT_EQ(cfg.ip, c.ip);
    EXPECT_EQ(cfg.port, c.port);
    EXPECT_EQ(cfg.v1, c.v1);
    EXPECT_EQ(TextAt("version"), c.label);
    EXPECT_EQ(Net()->Host(), c.ip);
    EXPECT_EQ(Net()->Port(), c.port);
    EXPECT_EQ(log.Contains("Config.json"), c.errorLogged);
    world.reset();
    ResetSingletons();
  }
}

TEST_F(SessionLogin, APortOutsideTheRangeIsNotConnected) {
  // 70000 is above 65535, the highest port number, so the client exists but is not opened.
  configText = R"({"IP": "10.1.2.3", "PORT": 70000})";
  Start();
  EXPECT_FALSE(Net()->IsOpen());
  EXPECT_TRUE(log.Contains("is not a port"));
}
