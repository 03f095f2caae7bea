// The protocol client over a scripted transport: the test plays the server byte by byte.
#include "platform/Pomelo.h"
#include "support/ScriptedTransport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tb::pomelo;
using namespace std::chrono_literals;

namespace {

std::string Package(PackageType type, std::string_view body = {}) { return EncodePackage(type, body); }

// The route stays empty, since a response names its request by id alone; the client fills in the
// route from the request it kept.
std::string Response(std::uint32_t id, std::string_view body) {
  return Package(PackageType::Data, EncodeMessage({MessageType::Response, id, false, 0, "", std::string(body)}));
}

std::string Push(std::string route, std::string_view body) {
  return Package(PackageType::Data, EncodeMessage({MessageType::Push, 0, false, 0, std::move(route), std::string(body)}));
}

// The route travels as a number, which the client can resolve only with a dictionary received in a
// handshake.
std::string CodedPush(std::uint16_t code, std::string_view body) {
  return Package(PackageType::Data, EncodeMessage({MessageType::Push, 0, true, code, "", std::string(body)}));
}

// The heartbeat value is in seconds, so a link opened with this answer expects one every second.
const std::string kHandshakeOk = R"({"code":200,"sys":{"heartbeat":1}})";

// Parses what the client sent into packages and data messages.
struct Sent {
  std::vector<std::pair<PackageType, std::string>> packages;
  std::vector<WireMessage> messages;
  // Takes whole packages only: the check on consumed fails if the client left half a package on
  // the wire. The bodies are copied because the views point into bytes, which is usually a
  // temporary from TakeSent.
  explicit Sent(const std::string& bytes) {
    std::vector<PackageView> views;
    const DecodeResult r = DecodePackages(bytes, views);
    EXPECT_EQ(r.consumed, bytes.size());
    for (const auto& v : views) {
      packages.emplace_back(v.type, std::string(v.body));
      if (v.type == PackageType::Data) {
        WireMessage m;
        EXPECT_EQ(DecodeMessage(v.body, m), WireError::None);
        messages.push_back(m);
      }
    }
  }
};

// The tests move everything by hand: AcceptConnection, Deliver and PeerClose play the network,
// Advance moves the time, Poll runs the client's callbacks, and TakeSent takes out what the client
// has sent so far.
class PomeloClient : public ::testing::Test {
protected:
  explicit PomeloClient(ClientOptions options = {}) {
    auto transport = std::make_unique<ScriptedTransport>();
    // The client owns the transport, so this pointer is good only while that client lives. Tests
    // that build a client of their own set net again along with it.
    net = transport.get();
    client = std::make_unique<Client>(std::move(transport), options);
    client->SetLogSink([this](const std::string& line) { logs.push_back(line); });
    // All three events go into one list as "name: reason", so comparing the list checks which
    // events came, their order, and that no others came.
    for (const char* name : {"disconnect", "error", "kick"}) {
      client->On(name, [this, name](const Message& m) { events.push_back(std::string(name) + ": " + m.body.at("reason").get<std::string>());
      });
    }
    // Receives the pushes whose route has no handler of its own set with On.
    client->SetPushHandler([this](const Message& m) { pushes.push_back(m); });
  }

  // Connects and completes the handshake with `answer`; returns the handshake data seen.
  tb::Json Open(const std::string& answer = kHandshakeOk) {
    bool connected = false;
    client->Connect("game.example", 3014, [&] { connected = true; });
    EXPECT_EQ(client->GetState(), State::Connecting);
    net->AcceptConnection();
    client->Poll();
    EXPECT_TRUE(connected);
    EXPECT_EQ(client->GetState(), State::Connected);
    tb::Json data;
    client->Handshake(tb::Json::object(), [&](const tb::Json& d) { data = d; });
    // This also empties the sent bytes, so after Open a test finds only what followed the
    // handshake request, with the ack first.
    Sent hello(net->TakeSent());
    EXPECT_EQ(hello.packages.size(), 1u);
    net->Deliver(Package(PackageType::Handshake, answer));
    client->Poll();
    // Still null after a refused handshake, because the callback is not run then.
    return data;
  }

  bool Logged(const std::string& part) const {
    for (const auto& l : logs)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  ScriptedTransport* net = nullptr;
  std::unique_ptr<Client> client;
  std::vector<std::string> logs;
  std::vector<std::string> events;
  std::vector<Message> pushes;
};

}  // namespace

TEST_F(PomeloClient, NewClientReadsDisconnected) {
  EXPECT_EQ(client->GetState(), State::Disconnected);
  EXPECT_STREQ(ToString(State::Disconnected), "disconnected");
  EXPECT_STREQ(ToString(State::Connecting), "connecting");
  EXPECT_STREQ(ToString(State::Connected), "connected");
}

TEST_F(PomeloClient, HandshakeSendsSysAndUserAndAcksOnlyAfterTheAnswer) {
  client->Connect("game.example", 3014, [] {});
  net->AcceptConnection();
  client->Poll();
  tb::Json data;
  client->Handshake({{"name", "x"}}, [&](const tb::Json& d) { data = d; });
  // Made while the handshake is unanswered, so the client has to hold it back and send it after
  // the ack.
  client->Request("gate.gateHandler.getEntryByDevice", {{"deviceInfo", "abc"}}, [](const Message&) {});
  Sent hello(net->TakeSent());
  ASSERT_EQ(hello.packages.size(), 1u) << "neither the ack nor the request goes out before the answer";
  EXPECT_EQ(hello.packages[0].first, PackageType::Handshake);
  const tb::Json body = tb::Json::parse(hello.packages[0].second);
  EXPECT_EQ(body["sys"]["type"], "c++");
  EXPECT_EQ(body["sys"]["version"], "0.1");
  EXPECT_EQ(body["user"], (tb::Json{{"name", "x"}}));

  net->Deliver(Package(PackageType::Handshake, R"({"code":200,"sys":{"heartbeat":3},"user":{"hi":1}})"));
  // Taken before Poll on purpose: the ack and the held request go out as soon as the answer
  // arrives, while the callback does not run until Poll.
  Sent after(net->TakeSent());
  ASSERT_EQ(after.packages.size(), 2u);
  EXPECT_EQ(after.packages[0].first, PackageType::HandshakeAck);
  EXPECT_EQ(after.packages[0].second, "");
  ASSERT_EQ(after.messages.size(), 1u) << "the held request follows the ack";
  EXPECT_EQ(after.messages[0].route, "gate.gateHandler.getEntryByDevice");
  EXPECT_TRUE(data.is_null()) << "callbacks wait for Poll";
  client->Poll();
  EXPECT_EQ(data["user"]["hi"], 1);
  EXPECT_EQ(data["sys"]["heartbeat"], 3);
}

TEST_F(PomeloClient, RefusedHandshakesCloseWithTheirCode) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"code":501})", "handshake refused, code 501"},
      {R"({"code":500})", "handshake refused, code 500"},
      {R"({"sys":{}})", "handshake refused, code missing"},
      {"not json", "bad handshake answer: not json"},
  };
  // One client goes through all the cases, so each refusal must also leave it in a state from
  // which the next Open can connect again.
  for (const auto& [answer, reason] : cases) {
    events.clear();
    const tb::Json data = Open(answer);
    EXPECT_TRUE(data.is_null()) << answer;
    EXPECT_EQ(events, std::vector<std::string>{"disconnect: " + reason}) << answer;
    EXPECT_EQ(client->GetState(), State::Disconnected) << answer;
    EXPECT_FALSE(net->IsOpen()) << answer;
    // Open has already taken the handshake request, so anything found here would have been sent
    // after the refusal.
    EXPECT_EQ(Sent(net->TakeSent()).packages.size(), 0u) << answer << ": no ack after a refusal";
  }
}

TEST_F(PomeloClient, ResponsesSurviveAnyChunking) {
  Open();
  net->TakeSent();
  std::vector<Message> got;
  // This request stays open through the whole loop and is answered last, which shows that answers
  // are matched by id and not by order.
  client->Request("a.b.c", {{"k", "v"}}, [&](const Message& m) { got.push_back(m); });
  const std::uint32_t id = Sent(net->TakeSent()).messages.at(0).id;
  const std::string reply = Response(id, R"({"code":200,"text":"h\u00e9llo"})");
  // A chunk of 1 splits even the package header, while 4096 is longer than the response and brings
  // it in one piece.
  for (std::size_t chunk : {1u, 2u, 3u, 5u, 4096u}) {
    got.clear();
    client->Request("a.b.c", {{"k", "v"}}, [&](const Message& m) { got.push_back(m); });
    const std::uint32_t next = Sent(net->TakeSent()).messages.at(0).id;
    const std::string bytes = Response(next, R"({"code":200,"text":"h\u00e9llo"})");
    for (std::size_t at = 0; at < bytes.size(); at += chunk) net->Deliver(std::string_view(bytes).substr(at, chunk));
    client->Poll();
    ASSERT_EQ(got.size(), 1u) << "chunk " << chunk;
    EXPECT_EQ(got[0].route, "a.b.c");
    EXPECT_EQ(got[0].body["text"].get<std::string>(), "h\xc3\xa9llo");
    EXPECT_EQ(got[0].raw, R"({"code":200,"text":"h\u00e9llo"})");
  }
  net->Deliver(reply);  // the first request, answered last
  client->Poll();
  // One answer is left from the last pass of the loop, and the late one makes two.
  EXPECT_EQ(got.size(), 2u);
  EXPECT_EQ(client->PendingRequests(), 0u);
}

TEST_F(PomeloClient, SeveralPackagesInOneReadAreAllHandled) {
  Open();
  net->TakeSent();
  std::vector<std::string> order;
  client->On("onTick", [&](const Message& m) { order.push_back("onTick " + m.raw); });
  client->SetPushHandler([&](const Message& m) { order.push_back("push " + m.route); });
  client->Request("a.b.c", {}, [&](const Message& m) { order.push_back("response " + m.raw); });
  const Sent req(net->TakeSent());
  EXPECT_EQ(req.messages.at(0).body, "{}") << "a null body goes out as {}";
  // The last push is cut after 6 bytes, which is its 4-byte header and 2 bytes of the body. The
  // client must handle the whole packages before it and keep the piece until the rest comes.
  net->Deliver(Package(PackageType::Heartbeat) + Push("onTick", R"({"t":1})") + Response(req.messages[0].id, "") +
               Push("onOther", "{}") + Push("onTick", R"({"t":2})").substr(0, 6));
  client->Poll();
  // The empty response body still reaches its callback, and onTick goes to its own handler and not
  // to the push handler as well.
  EXPECT_EQ(order, (std::vector<std::string>{"onTick {\"t\":1}", "response ", "push onOther"}));
  net->Deliver(Push("onTick", R"({"t":2})").substr(6));
  client->Poll();
  EXPECT_EQ(order.back(), "onTick {\"t\":2}");
}

TEST_F(PomeloClient, BadHeadersCloseTheLinkWithAReason) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  // A header is one byte of type and three of length, highest byte first: 00 08 00 is 2048, over
  // the cap of 1024 set below. The strings are built with an explicit size of 4 because a zero
  // byte would otherwise end them.
  const std::vector<Case> cases = {
      {"type 7", std::string("\x07\x00\x00\x00", 4), "bad package from the server: bad package type 7"},
      {"type 0 after a push", Push("onX", "{}") + std::string("\x00\x00\x00\x01", 4),
       "bad package from the server: bad package type 0"},
      {"length beyond the cap", std::string("\x04\x00\x08\x00", 4),
       "bad package from the server: body too long (2048 bytes, cap 1024)"},
  };
  ClientOptions options;
  options.maxIncomingBody = 1024;
  for (const Case& c : cases) {
    // The cap is given when a client is made, so each case builds a client of its own and
    // registers its handlers anew, replacing the fixture's.
    auto transport = std::make_unique<ScriptedTransport>();
    net = transport.get();
    client = std::make_unique<Client>(std::move(transport), options);
    client->SetLogSink([](const std::string&) {});
    events.clear();
    pushes.clear();
    client->On("disconnect", [&](const Message& m) { events.push_back(m.body.at("reason").get<std::string>()); });
    client->SetPushHandler([&](const Message& m) { pushes.push_back(m); });
    Open();
    client->Request("a.b.c", {}, [](const Message&) { ADD_FAILURE() << "no response after a bad header"; });
    const std::uint32_t id = Sent(net->TakeSent()).messages.at(0).id;
    // A good response follows the bad header in the same read. It must not be handled, since after
    // a bad header the client cannot tell where the next package starts.
    net->Deliver(c.bytes + Response(id, "{}"));
    client->Poll();
    EXPECT_EQ(events, std::vector<std::string>{c.reason}) << c.name;
    // The push ahead of the bad header was complete and is still delivered; the other cases have
    // nothing in front.
    EXPECT_EQ(pushes.size(), std::string(c.name) == "type 0 after a push" ? 1u : 0u) << c.name;
    EXPECT_EQ(client->GetState(), State::Disconnected) << c.name;
    EXPECT_FALSE(net->IsOpen()) << c.name;
  }
}

TEST_F(PomeloClient, MalformedDataIsLoggedAndDroppedWhileTheLinkStays) {
  Open();
  net->TakeSent();
  struct Case {
    const char* name;
    std::string bytes;
    std::string log;
  };
  // In the cut id, 81 has the varint's continuation bit set but no byte follows; in the long
  // route, 9 characters are announced and 3 come. The object around the arrays counts as a level,
  // so kMaxJsonDepth arrays inside it are one too many. The responses to ids 99 and 77 show that
  // the id is looked up before the body is judged: 77 has a bad body and is still logged as
  // unknown.
  const std::vector<Case> cases = {
      {"one-byte data body", Package(PackageType::Data, std::string("\x00", 1)), "malformed data message dropped: truncated message"},
      {"id cut inside its varint", Package(PackageType::Data, "\x04\x81"),
       "malformed data message dropped: truncated message"},
      {"route longer than the body", Package(PackageType::Data, "\x06\x09onX"),
       "malformed data message dropped: truncated message"},
      {"response for an unknown id", Response(99, R"({"code":200})"), "response for unknown request id 99 dropped"},
      {"push with bad JSON", Push("onX", "{oops"), "malformed JSON in push onX dropped: {oops"},
      {"push whose body is not an object", Push("onX", "[1,2]"), "malformed JSON in push onX dropped: [1,2]"},
      {"push nested deeper than the client reads",
       Push("onX", "{\"a\":" + std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']') + "}"),
       "malformed JSON in push onX dropped: {\"a\":[[["},
      {"response whose body is not an object", Response(77, "7"), "response for unknown request id 77 dropped"},
      {"route code without a dictionary", CodedPush(3, "{}"), "push with unknown route code 3 dropped"},
      {"request from the server", Package(PackageType::Data, EncodeMessage({MessageType::Request, 5, false, 0, "x.y.z", "{}"})),
       "unexpected request from the server dropped"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that none can pass on a line logged by an earlier one.
    logs.clear();
    net->Deliver(c.bytes);
    client->Poll();
    EXPECT_TRUE(Logged(c.log)) << c.name << "; logs: " << (logs.empty() ? "" : logs.back());
  }
  // Checked once for all the cases: dropping a message is logged, but it neither delivers a push
  // nor raises an event.
  EXPECT_TRUE(pushes.empty());
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(client->GetState(), State::Connected);
  bool answered = false;
  client->Request("a.b.c", {}, [&](const Message&) { answered = true; });
  net->Deliver(Response(Sent(net->TakeSent()).messages.at(0).id, "{}"));
  client->Poll();
  EXPECT_TRUE(answered) << "the link still works";
  // As deep as the client reads: delivered.
  net->Deliver(Push("onX", "{\"a\":" + std::string(kMaxJsonDepth - 1, '[') + std::string(kMaxJsonDepth - 1, ']') + "}"));
  client->Poll();
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_TRUE(pushes[0].body["a"].is_array());
}

TEST_F(PomeloClient, HeartbeatsAreTimedFromTheServersAndALinkWithoutThemDies) {
  Open();  // heartbeat 1 s
  EXPECT_EQ(Sent(net->TakeSent()).packages.at(0).first, PackageType::HandshakeAck);
  net->Deliver(Package(PackageType::Heartbeat));  // the server's first, right after the ack
  for (int round = 0; round < 3; ++round) {
    // The interval is 1 s from the server's last heartbeat. At 990 ms nothing is due; the notify
    // goes out at once, and at 1010 ms the heartbeat has followed it, which makes two packages.
    // Nothing more comes by 1110 ms, and the server's next heartbeat starts the count again.
    net->Advance(990ms);
    EXPECT_TRUE(net->TakeSent().empty()) << "round " << round;
    // Traffic does not move the heartbeat.
    client->Notify("a.b.c", {});
    net->Advance(20ms);
    const Sent sent(net->TakeSent());
    ASSERT_EQ(sent.packages.size(), 2u) << "round " << round;
    EXPECT_EQ(sent.packages[1].first, PackageType::Heartbeat) << "round " << round;
    net->Advance(100ms);
    EXPECT_TRUE(net->TakeSent().empty()) << "one heartbeat per server heartbeat";
    net->Deliver(Package(PackageType::Heartbeat));
  }
  client->Poll();
  EXPECT_TRUE(events.empty());
  // The server goes silent: one more heartbeat, then the dead link after 2 intervals.
  net->Advance(1900ms);
  client->Poll();
  EXPECT_TRUE(events.empty());
  net->Advance(200ms);
  client->Poll();
  ASSERT_EQ(events.size(), 1u);
  // rfind with position 0 matches only at the start, so this compares the beginning of the text
  // and leaves the rest of the reason open.
  EXPECT_EQ(events[0].rfind("disconnect: heartbeat timeout", 0), 0u) << events[0];
  EXPECT_EQ(client->GetState(), State::Disconnected);
}

TEST_F(PomeloClient, AServerThatAcceptsButNeverAnswersTheHandshakeEndsTheLinkAfterTheRequestTimeout) {
  client->Connect("game.example", 3014, [] {});
  net->AcceptConnection();
  client->Poll();
  client->Handshake(tb::Json::object(), [](const tb::Json&) { ADD_FAILURE() << "no answer came"; });
  // 9.9 s is just inside the limit of 10 s, and the 200 ms below go past it.
  net->Advance(9900ms);
  client->Poll();
  EXPECT_TRUE(events.empty());
  // Connected says only that the transport is up; the handshake may still be waiting for its
  // answer.
  EXPECT_EQ(client->GetState(), State::Connected);
  net->Advance(200ms);
  client->Poll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].rfind("disconnect: handshake timeout: the server accepted the connection but did not answer within 10 s", 0), 0u)
      << events[0];
  EXPECT_EQ(client->GetState(), State::Disconnected);
}

TEST_F(PomeloClient, WithoutAHeartbeatIntervalNoHeartbeatsAreSentOrAwaited) {
  Open(R"({"code":200,"sys":{}})");
  net->TakeSent();
  // A minute is far beyond the 10 s limit for an answer, so this also shows that an answered
  // handshake no longer counts as waiting.
  net->Advance(60s, 500ms);
  client->Poll();
  EXPECT_TRUE(net->TakeSent().empty());
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(client->GetState(), State::Connected);
}

TEST_F(PomeloClient, PendingRequestsTimeOutThroughTheErrorEvent) {
  ClientOptions options;
  // The timeout is given when a client is made, which is why this test builds its own and sets up
  // the log and the error event again.
  options.requestTimeout = 500ms;
  auto transport = std::make_unique<ScriptedTransport>();
  net = transport.get();
  client = std::make_unique<Client>(std::move(transport), options);
  client->SetLogSink([this](const std::string& line) { logs.push_back(line); });
  client->On("error", [&](const Message& m) { events.push_back(m.body.at("reason").get<std::string>()); });
  Open(R"({"code":200,"sys":{}})");
  net->TakeSent();
  int answers = 0;
  client->Request("gate.nothing", {}, [&](const Message&) { ++answers; });
  const std::uint32_t id = Sent(net->TakeSent()).messages.at(0).id;
  // 450 ms is inside the timeout of 500, and the 150 ms below make it 600.
  net->Advance(450ms);
  client->Poll();
  EXPECT_TRUE(events.empty());
  net->Advance(150ms);
  client->Poll();
  EXPECT_EQ(events, std::vector<std::string>{"request timeout: gate.nothing"});
  EXPECT_EQ(client->PendingRequests(), 0u);
  // The request has been removed by its timeout, so its id is now as unknown to the client as one
  // that was never used.
  net->Deliver(Response(id, "{}"));
  client->Poll();
  EXPECT_EQ(answers, 0) << "a late answer is dropped";
  EXPECT_TRUE(Logged("response for unknown request id"));
}

TEST_F(PomeloClient, RequestIdsWrapToOneAndSkipIdsStillPending) {
  ClientOptions options;
  // Starting one below the highest id lets three requests show the wrap: the highest but one, the
  // highest, then 1. The count does not go through 0.
  options.firstRequestId = kMaxRequestId - 1;
  auto transport = std::make_unique<ScriptedTransport>();
  net = transport.get();
  client = std::make_unique<Client>(std::move(transport), options);
  client->SetLogSink([](const std::string&) {});
  Open();
  net->TakeSent();
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 3; ++i) {
    client->Request("a.b.c", {}, [](const Message&) {});
    ids.push_back(Sent(net->TakeSent()).messages.at(0).id);
  }
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{kMaxRequestId - 1, kMaxRequestId, 1}));
}

TEST_F(PomeloClient, RouteDictionaryCompressesBothWaysAndIsCachedByVersion) {
  // The same two routes are given in each direction: names to codes for what the client sends, and
  // codes to names for what it receives.
  const std::string answer =
      R"({"code":200,"sys":{"heartbeat":1,"useDict":true,"dict":{"gate.h.echo":1,"onPush":2},)"
      R"("routeToCode":{"gate.h.echo":1,"onPush":2},"codeToRoute":{"1":"gate.h.echo","2":"onPush"},"dictVersion":"v1"}})";
  Open(answer);
  net->TakeSent();
  std::string echoed;
  client->Request("gate.h.echo", {{"a", 1}}, [&](const Message& m) { echoed = m.route; });
  client->Request("gate.h.other", {}, [](const Message&) {});
  const Sent sent(net->TakeSent());
  ASSERT_EQ(sent.messages.size(), 2u);
  EXPECT_TRUE(sent.messages[0].compressedRoute);
  EXPECT_EQ(sent.messages[0].routeCode, 1);
  EXPECT_FALSE(sent.messages[1].compressedRoute) << "routes outside the dictionary stay strings";
  EXPECT_EQ(sent.messages[1].route, "gate.h.other");
  std::vector<std::string> onPush;
  client->On("onPush", [&](const Message& m) { onPush.push_back(m.raw); });
  // Four arrivals in one read: a push by code, the same route as a string, a code the dictionary
  // lacks, and a response that carries only its id.
  net->Deliver(CodedPush(2, R"({"n":1})") + Push("onPush", R"({"n":2})") + CodedPush(7, "{}") +
               Response(sent.messages[0].id, "{}"));
  client->Poll();
  // Code 2 is turned into its route before the handler is looked up, so both spellings reach the
  // same one.
  EXPECT_EQ(onPush, (std::vector<std::string>{R"({"n":1})", R"({"n":2})"}));
  // The response brought no route; this one comes from the request.
  EXPECT_EQ(echoed, "gate.h.echo");
  EXPECT_TRUE(Logged("push with unknown route code 7 dropped"));

  // The next connection sends the version; a server that leaves the maps out keeps them usable.
  client->Disconnect();
  client->Connect("game.example", 3015, [] {});
  net->AcceptConnection();
  client->Poll();
  client->Handshake({}, [](const tb::Json&) {});
  const tb::Json hello = tb::Json::parse(Sent(net->TakeSent()).packages.at(0).second);
  EXPECT_EQ(hello["sys"]["dictVersion"], "v1");
  net->Deliver(Package(PackageType::Handshake, R"({"code":200,"sys":{"useDict":true}})"));
  // Takes the ack out of the way, so that the request below is the only message read.
  net->TakeSent();
  client->Request("gate.h.echo", {}, [](const Message&) {});
  // The second answer brought no maps, so the 1 can only come from those kept from the first
  // connection.
  EXPECT_EQ(Sent(net->TakeSent()).messages.at(0).routeCode, 1);
}

TEST_F(PomeloClient, WithoutUseDictRoutesAreNeverCompressed) {
  // The server offers a dictionary but does not set useDict, and the client must then leave it
  // alone.
  Open(R"({"code":200,"sys":{"dict":{"a.b.c":1}}})");
  net->TakeSent();
  client->Request("a.b.c", {}, [](const Message&) {});
  const Sent sent(net->TakeSent());
  EXPECT_FALSE(sent.messages.at(0).compressedRoute);
  EXPECT_EQ(sent.messages.at(0).route, "a.b.c");
}

TEST_F(PomeloClient, KickRaisesTheKickEventAndTheCloseThatFollowsIsQuiet) {
  Open();
  client->Request("a.b.c", {}, [](const Message&) { ADD_FAILURE() << "kicked requests get no answer"; });
  net->Deliver(Package(PackageType::Kick, R"({"reason":"bye"})"));
  // The close arrives together with the kick, before any Poll. The kick has already ended the
  // connection for the client, so only the one event may come out.
  net->PeerClose("connection closed by the server");
  client->Poll();
  EXPECT_EQ(events, std::vector<std::string>{"kick: bye"});
  EXPECT_EQ(client->GetState(), State::Disconnected);
  EXPECT_EQ(client->PendingRequests(), 0u);
}

TEST_F(PomeloClient, ServerCloseRaisesDisconnectAndDropsPendingRequests) {
  Open();
  client->Request("a.b.c", {}, [](const Message&) { ADD_FAILURE() << "no answer after the close"; });
  net->PeerClose("connection closed by the server");
  client->Poll();
  EXPECT_EQ(events, std::vector<std::string>{"disconnect: connection closed by the server"});
  EXPECT_EQ(client->GetState(), State::Disconnected);
  EXPECT_EQ(client->PendingRequests(), 0u);
  // This request has no failure handler, so besides the single disconnect event the log is where
  // its loss shows.
  EXPECT_TRUE(Logged("1 pending request(s) failed"));
}

TEST_F(PomeloClient, RequestsWhileDisconnectedAreReportedAsErrors) {
  client->Request("gate.gateHandler.queryEntry", {}, [](const Message&) { ADD_FAILURE(); });
  client->Handshake({}, [](const tb::Json&) { ADD_FAILURE(); });
  // Both calls were refused at once, but their errors wait for Poll and come out in the order of
  // the calls.
  client->Poll();
  EXPECT_EQ(events, (std::vector<std::string>{"error: request gate.gateHandler.queryEntry not sent: not connected",
                                              "error: handshake not sent: client is disconnected"}));
  events.clear();
  Open();
  // A route's length travels in a single byte, so 255 characters is the longest possible and 256
  // is one too many. The client is connected by now, which leaves the length as the only reason.
  client->Request(std::string(256, 'r'), {}, [](const Message&) { ADD_FAILURE(); });
  client->Poll();
  EXPECT_EQ(events, std::vector<std::string>{"error: request " + std::string(256, 'r') + " not sent: route too long"});
}

TEST_F(PomeloClient, DisconnectInACallbackDropsTheRestOfTheConnectionsArrivals) {
  Open();
  net->TakeSent();
  // The log-in chain: leave the gate inside a response and connect to the connector.
  bool reconnected = false;
  client->Request("gate.gateHandler.queryEntry", {}, [&](const Message&) {
    // Runs inside Poll, with onLate from the same read still to come. The client must drop that
    // arrival although a new connection is being opened when its turn comes.
    client->Disconnect();
    client->Connect("connector.example", 3150, [&] { reconnected = true; });
  });
  const std::uint32_t id = Sent(net->TakeSent()).messages.at(0).id;
  net->Deliver(Response(id, R"({"code":200})") + Push("onLate", "{}"));
  client->Poll();
  EXPECT_TRUE(pushes.empty()) << "the push of the closed connection is dropped";
  EXPECT_TRUE(events.empty()) << "Disconnect raises no event";
  // The client opens the same transport a second time, so net stays valid and the new connection
  // is accepted through it below.
  EXPECT_EQ(net->OpenCount(), 2);
  EXPECT_EQ(net->Host(), "connector.example");
  EXPECT_EQ(client->GetState(), State::Connecting);
  net->AcceptConnection();
  client->Poll();
  EXPECT_TRUE(reconnected);
  EXPECT_EQ(client->GetState(), State::Connected);
}

TEST_F(PomeloClient, ConnectIsIgnoredUnlessDisconnected) {
  client->Connect("a.example", 1, [] {});
  // The first attempt is still under way, so this one is dropped as a whole: the transport is not
  // opened again, the host stays and the callback is never run.
  client->Connect("b.example", 2, [] { ADD_FAILURE(); });
  net->AcceptConnection();
  client->Poll();
  EXPECT_EQ(net->OpenCount(), 1);
  EXPECT_EQ(net->Host(), "a.example");
  EXPECT_TRUE(Logged("connect to b.example:2 ignored: already connecting"));
}

TEST_F(PomeloClient, AFailingHandlerIsLoggedAndLaterArrivalsStillArrive) {
  Open();
  // at throws for a key that is missing, and the exception has to be caught around this one
  // handler, or Poll would not get to onGood.
  client->On("onBad", [](const Message& m) { (void)m.body.at("missing").get<int>(); });
  net->Deliver(Push("onBad", "{}") + Push("onGood", "{}"));
  client->Poll();
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0].route, "onGood");
  EXPECT_TRUE(Logged("handler for onBad failed"));
}

TEST_F(PomeloClient, AnAnswerThatIsNoObjectOrNestsTooDeepFailsItsRequest) {
  Open();
  net->TakeSent();
  // Far deeper than the client reads. It is used both inside a member and as the whole body, where
  // it is no object either.
  const std::string deep = std::string(20000, '[') + std::string(20000, ']');
  struct Case {
    const char* name;
    std::string body;
  };
  // Some bodies are valid JSON but not an object. The bytes ff and fe never occur in UTF-8, so
  // that body is refused although its brackets and quotes are in order.
  const std::vector<Case> cases = {{"null", "null"},
                                   {"array", "[1,2]"},
                                   {"string", R"("text")"},
                                   {"bad UTF-8", "{\"uid\":\"\xff\xfe\"}"},
                                   {"nested arrays in a member", R"({"uid":)" + deep + "}"},
                                   {"nested too deep as a whole", deep}};
  for (const Case& c : cases) {
    events.clear();
    int answers = 0;
    std::vector<std::string> failures;
    client->Request("gate.gateHandler.queryEntry", {}, [&](const Message&) { ++answers; },
                    [&](const std::string& reason) { failures.push_back(reason); });
    // The id is a pending one, so unlike a malformed push, which is only logged, a malformed
    // answer must end its request.
    net->Deliver(Response(Sent(net->TakeSent()).messages.at(0).id, c.body));
    client->Poll();
    EXPECT_EQ(answers, 0) << c.name;
    // A failure is reported twice, once to the request's own handler and once as the general error
    // event, with the same text.
    EXPECT_EQ(failures, std::vector<std::string>{"malformed response: gate.gateHandler.queryEntry"}) << c.name;
    EXPECT_EQ(events, std::vector<std::string>{"error: malformed response: gate.gateHandler.queryEntry"}) << c.name;
    EXPECT_EQ(client->PendingRequests(), 0u) << c.name;
  }
  // Nesting within the bound is an ordinary answer.
  bool answered = false;
  client->Request("a.b.c", {}, [&](const Message& m) { answered = m.body["x"].is_array(); });
  net->Deliver(Response(Sent(net->TakeSent()).messages.at(0).id, R"({"x":)" + std::string(200, '[') + std::string(200, ']') + "}"));
  client->Poll();
  EXPECT_TRUE(answered);
}

TEST_F(PomeloClient, TimeoutsAndUnsentRequestsReachTheFailureHandler) {
  std::vector<std::string> failures;
  auto onFailure = [&](const std::string& reason) { failures.push_back(reason); };
  // Nothing is connected yet, so the request fails at once, but its handler is called from the
  // Poll below.
  client->Request("x.y.z", {}, [](const Message&) {}, onFailure);
  client->Poll();
  Open(R"({"code":200,"sys":{}})");  // no heartbeats: only the request can time out
  net->TakeSent();
  client->Request("gate.nothing", {}, [](const Message&) { ADD_FAILURE() << "no answer expected"; }, onFailure);
  // The default limit is 10 s, so 11 s is enough for the request to time out.
  net->Advance(11s);
  client->Poll();
  EXPECT_EQ(failures, (std::vector<std::string>{"request x.y.z not sent: not connected", "request timeout: gate.nothing"}));
}

TEST_F(PomeloClient, APushOnAnEventNameIsDroppedAndRaisesNoEvent) {
  Open();
  for (const char* name : {"disconnect", "error", "kick"}) {
    // These names belong to events the client raises itself. If a push could reach their handlers,
    // this one would look like a real kick or disconnect with the reason "fake".
    net->Deliver(Push(name, R"({"reason":"fake"})"));
    client->Poll();
    EXPECT_TRUE(Logged(std::string("push on the event name ") + name + " dropped")) << name;
  }
  EXPECT_TRUE(events.empty());
  // The push does not go to the general push handler either; the log line is its only trace.
  EXPECT_TRUE(pushes.empty());
  EXPECT_EQ(client->GetState(), State::Connected);
}
