// The protocol client against the real Pomelo 2.2.7 server (tests/fixtures/pomelo-app), once on
// the plain frontend "gate" and once on "dgate", which compresses routes with its dictionary.
#include "platform/Pomelo.h"
#include "support/PomeloFixtureApp.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tb::pomelo;
using namespace std::chrono_literals;

namespace {

// One server process serves the whole suite: SetUpTestSuite starts it before the first test and
// TearDownTestSuite stops it after the last, so both variants and all tests talk to the same
// instance.
tbtest::PomeloFixtureApp* app = nullptr;

// One way to reach the server. serverType becomes the first part of each route, while useDict
// picks the port and the expected compression, so the two must describe the same frontend.
struct Variant {
  const char* name;
  const char* serverType;
  bool useDict;
};

// Each test gets its own client, which does nothing by itself: a helper sends, then PumpUntil
// polls until a callback has changed a local or an entry has landed in events. Disconnects, errors
// and kicks all end up in events, so an empty list at the end of a test means that the link stayed
// healthy.
class PomeloInterop : public ::testing::TestWithParam<Variant> {
protected:
  static void SetUpTestSuite() {
    app = new tbtest::PomeloFixtureApp;
    ASSERT_TRUE(app->Start()) << "the fixture Pomelo app did not start:\n" << app->Log();
  }
  static void TearDownTestSuite() {
    if (app) app->Stop();
    delete app;
    app = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(app && app->pid > 0);
    // Log lines are stored under a mutex that TearDown takes as well. The events list has no lock,
    // so it relies on its handlers running on the test's own thread.
    client.SetLogSink([this](const std::string& line) {
      std::lock_guard lock(logMutex);
      logs.push_back(line);
    });
    for (const char* name : {"disconnect", "error", "kick"}) {
      client.On(name, [this, name](const Message& m) {
        // An entry reads like "kick: bye"; a body without a reason gives "?" instead of throwing.
        events.push_back(std::string(name) + ": " + tb::ToJson(m.body).value("reason", std::string("?")));
      });
    }
  }

  void TearDown() override {
    if (HasFailure()) {
      std::lock_guard lock(logMutex);
      for (const auto& l : logs) std::cerr << "client log: " << l << '\n';
      const std::string server = app->Log();
      // Only the last 4000 bytes are printed: a log of 10000 starts at 6000, a shorter one at 0.
      std::cerr << "server log (tail):\n" << server.substr(server.size() > 4000 ? server.size() - 4000 : 0) << '\n';
    }
  }

  std::string Route(const std::string& method) const { return std::string(GetParam().serverType) + ".testHandler." + method; }
  std::uint16_t Port() const { return GetParam().useDict ? app->dgatePort : app->gatePort; }

  // Pumps the client like a frame loop until `done` or the timeout.
  template <class Pred>
  bool PumpUntil(Pred done, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so whatever the last Poll delivered still counts
    // even if the time has just run out.
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return false;
      // A single wait lasts 100 ms at most, so the condition is looked at again regularly even
      // when nothing arrives.
      client.WaitForEvents(std::min(left, 100ms));
      client.Poll();
    }
    return true;
  }

  // Connects, then shakes hands, and returns the handshake answer, or null if none came. Both
  // waits also end on any entry in events, so a refused link fails at once rather than after five
  // seconds. The checks are EXPECTs because ASSERT cannot be used in a function that returns a
  // value.
  tb::Json Open(const std::string& host = "127.0.0.1") {
    bool connected = false;
    client.Connect(host, Port(), [&] { connected = true; });
    EXPECT_TRUE(PumpUntil([&] { return connected || !events.empty(); })) << "no connect";
    EXPECT_EQ(client.GetState(), State::Connected);
    tb::Json data;
    client.Handshake({{"who", "interop"}}, [&](const tb::Json& d) { data = d; });
    EXPECT_TRUE(PumpUntil([&] { return !data.is_null() || !events.empty(); })) << "no handshake answer";
    return data;
  }

  // Turns the callback request into a blocking one. On a timeout or a link event it records a
  // failure and returns a default Message.
  Message Call(const std::string& route, const tb::Json& body) {
    Message got;
    bool done = false;
    client.Request(route, body, [&](const Message& m) {
      got = m;
      done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done || !events.empty(); })) << route;
    return got;
  }

  Client client;
  std::mutex logMutex;
  std::vector<std::string> logs;
  std::vector<std::string> events;
};

}  // namespace

TEST_P(PomeloInterop, HandshakeAnswersWithHeartbeatAndTheUserData) {
  const tb::Json data = Open();
  EXPECT_EQ(data["code"], 200);
  EXPECT_EQ(data["sys"]["heartbeat"], 1);
  EXPECT_EQ(data["user"]["echo"], (tb::Json{{"who", "interop"}}));
  if (GetParam().useDict) {
    EXPECT_EQ(data["sys"]["useDict"], true);
    EXPECT_TRUE(data["sys"]["dict"].contains("dgate.testHandler.echo"));
    EXPECT_TRUE(data["sys"]["dict"].contains("onPush"));
  } else {
    // The plain frontend must leave the key out altogether; a false value would fail here.
    EXPECT_FALSE(data["sys"].contains("useDict"));
  }
  EXPECT_TRUE(events.empty());
}

TEST_P(PomeloInterop, ARequestGetsItsResponse) {
  Open();
  // The text holds two-byte and three-byte UTF-8 characters and the number is a string, so the
  // echo comparison shows that neither is altered on the way.
  const tb::Json body = {{"deviceInfo", "abc"}, {"text", "gr\xc3\xbc\xc3\x9f \xe4\xbd\xa0\xe5\xa5\xbd"}, {"n", "42"}};
  const Message m = Call(Route("echo"), body);
  EXPECT_EQ(m.route, Route("echo"));
  const tb::Json answer = tb::ToJson(m.body);
  EXPECT_EQ(answer["code"], 200);
  EXPECT_EQ(answer["echo"], body);
  EXPECT_EQ(answer["compressedRoute"], GetParam().useDict) << "routes go as dictionary codes exactly when useDict is on";
  EXPECT_EQ(tb::Json::parse(m.raw), answer);
  // A second one on the same link, with an empty body.
  EXPECT_EQ(tb::ToJson(Call(Route("echo"), tb::Json()).body["echo"]), tb::Json::object());
  EXPECT_TRUE(events.empty());
}

// A push goes to the listener for its route if there is one, otherwise to the push handler. The
// exact list also proves that onPush does not reach both and that the order is kept.
TEST_P(PomeloInterop, TwoPushesInOneReadReachTheirListenerAndThePushHandler) {
  Open();
  std::vector<std::string> got;
  client.On("onPush", [&](const Message& m) { got.push_back("listener " + m.route + " " + m.raw); });
  client.SetPushHandler([&](const Message& m) { got.push_back("handler " + m.route + " " + m.raw); });
  const Message m = Call(Route("twoPushes"), {{"tag", "t1"}});
  EXPECT_EQ(tb::ToJson(m.body["code"]), 200);
  ASSERT_TRUE(PumpUntil([&] { return got.size() >= 2; }, 2s));
  EXPECT_EQ(got, (std::vector<std::string>{R"(listener onPush {"n":1,"tag":"t1"})", R"(handler onOther {"n":2,"tag":"t1"})"}));
}

TEST_P(PomeloInterop, HeartbeatsKeepTheLinkWhileTheGameThreadBlocks) {
  Open();
  // The server drops a link without client heartbeats after 2 s; block for longer than that.
  std::this_thread::sleep_for(3500ms);
  // Delivers whatever queued up during the sleep; without it a disconnect could go unnoticed by
  // the next check.
  client.Poll();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(client.GetState(), State::Connected);
  EXPECT_EQ(tb::ToJson(Call(Route("echo"), {{"after", "sleep"}}).body["echo"]["after"]), "sleep");
  EXPECT_TRUE(events.empty());
}

// Failed requests come back as ordinary responses carrying a code, so they must leave events empty
// and the link usable for the next call.
TEST_P(PomeloInterop, UnknownRoutesAndHandlerErrorsAnswerWithTheirCode) {
  Open();
  EXPECT_EQ(tb::ToJson(Call(Route("noSuchMethod"), {}).body), (tb::Json{{"code", 500}}));
  EXPECT_EQ(tb::ToJson(Call(std::string(GetParam().serverType) + ".noSuchHandler.x", {}).body), (tb::Json{{"code", 500}}));
  EXPECT_EQ(tb::ToJson(Call(Route("fail"), {}).body), (tb::Json{{"code", 4001}, {"why", "asked to fail"}}));
  EXPECT_TRUE(events.empty());
}

TEST_P(PomeloInterop, AnUnansweredRequestTimesOutThroughTheErrorEvent) {
  ClientOptions options;
  options.requestTimeout = 300ms;
  // The short timeout needs a client of its own, and PumpUntil drives only the fixture's, hence
  // the hand-written loops. Both share one five-second deadline.
  Client quick(options);
  quick.SetLogSink([](const std::string&) {});
  std::vector<std::string> errors;
  quick.On("error", [&](const Message& m) { errors.push_back(m.body["reason"].get<std::string>()); });
  bool up = false, shook = false;
  quick.Connect("127.0.0.1", Port(), [&] { quick.Handshake({}, [&](const tb::Json&) { shook = true; }); up = true; });
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!shook && std::chrono::steady_clock::now() < deadline) {
    quick.WaitForEvents(50ms);
    quick.Poll();
  }
  ASSERT_TRUE(up && shook);
  // A route without a dot gets no answer at all from the server.
  quick.Request("nodot", {}, [](const Message&) { ADD_FAILURE() << "no answer expected"; });
  while (errors.empty() && std::chrono::steady_clock::now() < deadline) {
    quick.WaitForEvents(50ms);
    quick.Poll();
  }
  EXPECT_EQ(errors, std::vector<std::string>{"request timeout: nodot"});
  EXPECT_EQ(quick.GetState(), State::Connected);
}

TEST_P(PomeloInterop, AKickRaisesTheKickEventWithItsReason) {
  Open();
  client.Request(Route("kick"), {{"reason", "bye"}}, [](const Message&) {});
  ASSERT_TRUE(PumpUntil([&] { return client.GetState() == State::Disconnected; }));
  // The wait above watches the state, which may change before the event is handed out, so one more
  // Poll collects it. The single expected entry shows that no disconnect follows a kick.
  client.Poll();
  EXPECT_EQ(events, std::vector<std::string>{"kick: bye"});
}

TEST_P(PomeloInterop, TheServerClosingTheSocketRaisesDisconnectWithAReason) {
  Open();
  client.Request(Route("close"), {}, [](const Message&) { ADD_FAILURE() << "the close is not answered"; });
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<std::string>{"disconnect: connection closed by the server"});
  EXPECT_EQ(client.GetState(), State::Disconnected);
  // The unanswered close request must be dropped with the link, without its callback running.
  EXPECT_EQ(client.PendingRequests(), 0u);
  // The same client connects again, as the log-in chain does from gate to connector.
  events.clear();
  // Open stops waiting as soon as events holds anything, hence the clearing first.
  EXPECT_EQ(Open()["code"], 200);
  EXPECT_EQ(tb::ToJson(Call(Route("echo"), {{"again", "1"}}).body["echo"]["again"]), "1");
}

TEST_P(PomeloInterop, NamesResolveAndRefusedConnectionsRaiseDisconnect) {
  EXPECT_EQ(Open("localhost")["code"], 200);
  client.Disconnect();
  EXPECT_EQ(client.GetState(), State::Disconnected);
  client.Connect("127.0.0.1", tbtest::FreePort(), [] { ADD_FAILURE() << "nothing listens there"; });
  ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }));
  // Compares only the beginning, since the port differs from run to run. Being the first entry, it
  // also shows that the client's own Disconnect raised no event.
  EXPECT_EQ(events.at(0).rfind("disconnect: cannot connect to 127.0.0.1:", 0), 0u) << events.at(0);
  EXPECT_EQ(client.GetState(), State::Disconnected);
}

// Runs every test once per variant; the name becomes the test's suffix, so it must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Server, PomeloInterop,
                         ::testing::Values(Variant{"plain", "gate", false}, Variant{"dictionary", "dgate", true}),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });
