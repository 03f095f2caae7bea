// The server requests of the session controller: routes, bodies, response handling, callback
// slots and the pairing queues; and the room join with the relay registration.
#include "session_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "match/MyTimeManager.h"
#include "room/MainUI.h"
#include "session/UDPCom.h"

using namespace sessiontest;

namespace {

// Checks what the controller sends for each of its calls and what it does with the answers,
// starting from a finished log-in in room "77". A test makes a call, takes the resulting request
// with Only() and answers it with Answer(), so it decides the order in which answers arrive. That
// order matters because some kinds of request share one callback slot, while others wait in a
// queue and are paired with answers first in, first out. The join tests go on through two chained
// requests to the relay, the room's player list and the room window.
class SessionRequests : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    Start();
    LogIn();
    // Removes what the log-in left behind, so that Only() counts just the requests of the test
    // itself.
    pending.clear();
    // A static value which the room requests put in their bodies as "roomId"; a join replaces it.
    Room::_roomId = "77";
    log.Clear();
  }

  /// The one request the last call sent.
  Sent Only() {
    // The frames come first so that the request has gone out before the list is taken. Taking the
    // list empties it, which lets the next call start from zero.
    Frames();
    std::vector<Sent> sent = TakeRequests();
    EXPECT_EQ(sent.size(), 1u);
    // A fatal assertion cannot be used in a function that returns a value, so a failed count goes
    // on with an empty request or the first one.
    return sent.empty() ? Sent{} : sent.front();
  }

  // The frames after the response let the controller handle it, so its effects can be checked as
  // soon as this returns.
  void Answer(const Sent& request, const Json& body) {
    Respond(request, body);
    Frames();
  }

  Room* MakeRoom() {
    engine::GameObject* go = engine::GameObject::Create("Room", Center()->transform());
    return go->AddComponent<Room>();
  }
};

struct RequestCase {
  const char* name;
  // Runs on the logged-in controller and has to cause exactly one request.
  std::function<void(ConnectionCenter&)> call;
  const char* route;
  // Compared as dumped text, so the order of the members and the quotes around numbers count as
  // well.
  const char* body;
};

// A UDP socket on loopback standing in for the relay.
class RelayStub {
 public:
  RelayStub() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still 0, so the system picks a free one. getsockname() reads it
    // back, in network byte order, for the join answer to name.
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // A datagram that never comes makes recv() fail after two seconds instead of blocking the test
    // for good.
    timeval tv{2, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~RelayStub() { close(fd_); }
  int port() const { return port_; }
  // Takes one datagram per call; a timeout or an error gives an empty string, which matches no
  // expected text.
  std::string Receive() {
    char buf[2048];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace

TEST_F(SessionRequests, EveryRequestSendsItsRouteWithStringMembersInOrder) {
  // Numbers travel as text, so 1.5f becomes "1.5". Arguments that serve only the callback stay on
  // this side: PickDownGold's "p" is in no body, and of ReceiveItem's numbers 4, 2, 9, 10, 1, 0, 3
  // just the first four are sent.
  const RequestCase cases[] = {
      {"ready", [](ConnectionCenter& c) { c.ClickReady({}); }, "room.roomHandler.ready", R"({"uid":"10001","roomId":"77"})"},
      {"exit", [](ConnectionCenter& c) { c.ExitRoom(); }, "room.roomHandler.exitRoom", R"({"uid":"10001","roomId":"77"})"},
      {"load over", [](ConnectionCenter& c) { c.LoadOver(); }, "room.roomHandler.loadOver", R"({"uid":"10001","roomId":"77"})"},
      {"robot load over", [](ConnectionCenter& c) { c.LoadOverAI("900001"); }, "room.roomHandler.loadOver",
       R"({"uid":"900001","roomId":"77"})"},
      {"time echo", [](ConnectionCenter& c) { c.SendTime("1234567"); }, "room.roomHandler.clientOnTime",
       R"({"uid":"10001","roomId":"77","time":"1234567"})"},
      {"use skin", [](ConnectionCenter& c) { c.SendChangeSkin({}, {}); }, "city.cityHandler.useSkin",
       R"({"uid":"10001","role":"1","skin":"203"})"},
      {"buy skin", [](ConnectionCenter& c) { c.BuySkin(204, {}); }, "city.cityHandler.buySkin", R"({"uid":"10001","skin":"204"})"},
      {"dead or life", [](ConnectionCenter& c) { c.SendDeadOrLife(); }, "room.roomHandler.controlTime",
       R"({"uid":"10001","roomId":"77"})"},
      {"ground", [](ConnectionCenter& c) { c.ChangeGround(12, 3, "Map/Tile_Ice", 1.5f, 2); }, "room.roomHandler.gridEvent",
       R"({"uid":"10001","roomId":"77","gridId":"12","face":"3","faceProfab":"Map/Tile_Ice","heroSpeed":"1.5","state":"2"})"},
      {"pick up box", [](ConnectionCenter& c) { c.PickUpBox("B7"); }, "room.roomHandler.pickUpBox",
       R"({"uid":"10001","roomId":"77","boxId":"B7"})"},
      {"pick down box", [](ConnectionCenter& c) { c.PickDownBox("900002", "B7"); }, "room.roomHandler.pickDownBox",
       R"({"uid":"900002","roomId":"77","boxId":"B7"})"},
      {"pick up gold", [](ConnectionCenter& c) { c.PickUpGold("900002", "g12", 30, {}); }, "room.roomHandler.pickUpGold",
       R"({"uid":"900002","roomId":"77","gold":"30","goldUid":"g12"})"},
      {"pick down gold", [](ConnectionCenter& c) { c.PickDownGold("10001", 20, "100015", "p", {}); },
       "room.roomHandler.pickDownGold", R"({"uid":"10001","roomId":"77","gold":"20","goldUid":"100015"})"},
      {"ghost", [](ConnectionCenter& c) { c.ExChangeGhost("900003", {}); }, "room.roomHandler.exchangeGhost",
       R"({"uid":"900003","roomId":"77"})"},
      {"logic event", [](ConnectionCenter& c) { c.ReceiveItem("10001", 4, 2, 9, 10, 1, 0, 3, {}); },
       "room.roomHandler.logicEvent", R"({"uid":"10001","roomId":"77","logicId":"4","action":"2","itemId":"9","gold":"10"})"},
      {"join", [](ConnectionCenter& c) { c.SendAddRoom(1); }, "room.roomHandler.getUnwantedRoomId",
       R"({"uid":"10001","mapId":"1"})"},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.call(*Center());
    Sent sent = Only();
    EXPECT_EQ(sent.route, c.route);
    EXPECT_EQ(sent.body.dump(), c.body);
  }
  EXPECT_TRUE(log.Contains("xxxx --PickUpBox------------ B7"));
  EXPECT_TRUE(log.Contains("  ---------------- ExChangeGhost --- 900003"));
}

// Both purchases are under way when the second callback replaces the first. The answer to the
// first request therefore sets the gold to 300 and calls the second callback, and the next answer
// sets 100 and calls it again, which makes 2 calls and none for the first.
TEST_F(SessionRequests, ANewerRequestOfAKindTakesOverItsCallbackSlot) {
  int first = 0, second = 0;
  Center()->BuySkin(204, [&] { ++first; });
  Sent a = Only();
  Center()->BuySkin(205, [&] { ++second; });
  Sent b = Only();
  Answer(a, {{"code", 200}, {"gold", 300}});
  EXPECT_EQ(UserInfo::Instance().GOLD, 300);
  Answer(b, {{"code", 200}, {"gold", 100}});
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(UserInfo::Instance().GOLD, 100);

  // Passing without "gold" calls nothing; so does a refusal.
  Center()->BuySkin(206, [&] { ++second; });
  Answer(Only(), {{"code", 200}});
  Center()->BuySkin(206, [&] { ++second; });
  Answer(Only(), {{"code", -203}});
  EXPECT_EQ(second, 2);
  EXPECT_EQ(UserInfo::Instance().GOLD, 100);

  // controlTime answers like a purchase, into the same slot.
  Center()->SendDeadOrLife();
  Answer(Only(), {{"code", 200}, {"gold", 90}});
  EXPECT_EQ(UserInfo::Instance().GOLD, 90);
  // An answer does not empty the slot. The callback of the last refused purchase is still there,
  // and this answer brings the count from 2 to 3.
  EXPECT_EQ(second, 3);
}

TEST_F(SessionRequests, ResponsesCallTheirCallbacksOnlyWhenTheyPass) {
  std::vector<std::string> calls;
  Center()->SendChangeSkin([&] { calls.push_back("skin ok"); }, [&] { calls.push_back("skin error"); });
  Answer(Only(), {{"code", 200}});
  Center()->SendChangeSkin([&] { calls.push_back("skin ok"); }, [&] { calls.push_back("skin error"); });
  Answer(Only(), {{"code", -204}});
  // Either callback may be null, also when the answer is a refusal.
  Center()->SendChangeSkin(nullptr, nullptr);
  Answer(Only(), {{"code", -204}});

  Center()->ClickReady([&](bool b) { calls.push_back(b ? "ready true" : "ready false"); });
  Answer(Only(), {{"code", 200}});
  // A refused ready request makes no call at all: "ready false" is not in the expected list.
  Center()->ClickReady([&](bool b) { calls.push_back(b ? "ready true" : "ready false"); });
  Answer(Only(), {{"code", -403}});

  Center()->PickUpGold("10001", "g1", 10, [&] { calls.push_back("gold up"); });
  Answer(Only(), {{"code", 200}});
  Center()->PickUpGold("10001", "g2", 10, [&] { calls.push_back("gold up"); });
  Answer(Only(), {{"code", -300}});

  Center()->ExChangeGhost("10001", [&] { calls.push_back("ghost"); });
  Answer(Only(), {{"code", 200}});
  Center()->ExChangeGhost("10001", [&] { calls.push_back("ghost"); });
  Answer(Only(), {{"code", -302}});

  EXPECT_EQ(calls, (std::vector<std::string>{"skin ok", "skin error", "ready true", "gold up", "ghost"}));
}

// The answer does not say which text it belongs to, so the texts wait in a queue and each answer
// takes the front one. The refusal removes "second" without a call; if it stayed, the third answer
// would report "second" in place of "third".
TEST_F(SessionRequests, DroppedGoldResponsesArePairedWithTheirRequestsInOrder) {
  std::vector<std::string> got;
  auto fun = [&](const std::string& p) { got.push_back(p); };
  Center()->PickDownGold("10001", 10, "u1", "first", fun);
  Sent a = Only();
  Center()->PickDownGold("10001", 10, "u2", "second", fun);
  Sent b = Only();
  Center()->PickDownGold("10001", 10, "u3", "third", fun);
  Sent c = Only();
  Answer(a, {{"code", 200}, {"gold", 10}});
  Answer(b, {{"code", -303}});  // refused: its text goes with it
  Answer(c, {{"code", 200}});
  EXPECT_EQ(got, (std::vector<std::string>{"first", "third"}));
  EXPECT_TRUE(Center()->_queueUID.empty());
  EXPECT_TRUE(log.Contains(R"(_onResponseRet:{"code":200,"gold":10})"));
}

TEST_F(SessionRequests, LogicEventResponsesArePairedAndReportPassCountAndRecord) {
  struct Call {
    bool passed;
    // In the order of the callback's arguments after the pass flag: count comes from the answer,
    // the rest from the record stored with the request.
    int count, type, uidother, itemId, posId;
    // Lets the two vectors of calls be compared as a whole.
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  auto fun = [&](bool b1, int i2, int i3, int i4, int i5, int i6) { calls.push_back({b1, i2, i3, i4, i5, i6}); };

  // A response with nothing waiting is ignored.
  Center()->ReceiveItem("10001", 1, 1, 5, 0, 0, 0, 2, fun);
  Sent stray = Only();
  // Empties the queue while the request is still under way, so its answer finds no record and the
  // count of 4 goes nowhere.
  Center()->ClearReceive();
  Answer(stray, {{"code", 200}, {"count", 4}});
  EXPECT_TRUE(calls.empty());

  log.Clear();
  Center()->ReceiveItem("10001", 1, 1, 7, 0, 0, 9, 3, fun);
  Sent a = Only();
  EXPECT_TRUE(log.Contains("send --- 0 7 3      -1"));
  Center()->ReceiveItem("10001", 1, 1, 8, 0, 2, 5, 4, fun);
  Sent b = Only();
  // A request without a callback still takes its place in the queue. Its answer removes the record
  // and calls nothing, so three answers give two calls.
  Center()->ReceiveItem("10001", 1, 1, 9, 0, 2, 5, 4, nullptr);
  Sent c = Only();
  Answer(a, {{"code", 200}, {"count", 3}});
  EXPECT_TRUE(log.Contains("Receive --- 0 9 7 3      -2"));
  Answer(b, {{"code", -100}});  // refused: still reaches its callback, with false and count 0
  Answer(c, {{"code", 200}, {"count", 1}});
  // The first call joins count 3 from the answer with type 0, other 9, item 7 and position 3 from
  // the request. The second keeps its own record 2, 5, 8, 4 although it was refused.
  EXPECT_EQ(calls, (std::vector<Call>{{true, 3, 0, 9, 7, 3}, {false, 0, 2, 5, 8, 4}}));
  EXPECT_TRUE(Center()->_receiveItemQueue.empty());
}

TEST_F(SessionRequests, JoiningRegistersWithTheRelayFillsTheRoomAndShowsTheRoomWindow) {
  // Comes first because the join answer has to name the port this socket was given.
  RelayStub relay;
  Room* room = MakeRoom();
  engine::GameObject* lobby = engine::GameObject::Create("UIRoot");
  MainUI* ui = lobby->AddComponent<MainUI>();
  // Starts hidden, so finding it active at the end shows that the join opened it.
  engine::GameObject::Create("RoomWin", lobby->transform())->SetActive(false);

  Center()->SendAddRoom(0);
  // The id arrives as a number and is kept as text; handling this answer sends the second request
  // by itself.
  Answer(Only(), {{"code", 200}, {"roomId", 31}});
  EXPECT_EQ(Room::_roomId, "31");
  EXPECT_TRUE(log.Contains("roomid 31"));
  Sent add = Only();
  EXPECT_EQ(add.route, "room.roomHandler.roomAddPlayer");
  EXPECT_EQ(add.body.dump(), R"({"uid":"10001","roomId":"31","useSkinId":"203","robot":"0"})");

  // A uid may be text or a number. A player is ready only with state 1, so 10001 without a state
  // and 10003 with 0 are not. The two elements marked as skipped leave three players.
  Json players = Json::array({
      {{"uid", "10001"}, {"skinId", 203}, {"roleId", 1}, {"name", "Player10001"}},
      {{"uid", 10002}, {"skinId", 100}, {"roleId", 0}, {"name", "Ann"}, {"state", 1}},
      {{"uid", "10003"}, {"skinId", 100}, {"roleId", 0}, {"name", "Bob"}, {"state", 0}},
      {{"uid", "10004"}, {"skinId", 100}, {"roleId", 0}},               // no name: skipped
      {{"uid", "10005"}, {"skinId", "x"}, {"roleId", 0}, {"name", "Cy"}},  // wrong kind: skipped
  });
  // The relay's port is text in this message, unlike the numeric ids beside it.
  Answer(add, {{"code", 200}, {"udpIp", "127.0.0.1"}, {"udpPort", std::to_string(relay.port())}, {"playerList", players}});
  EXPECT_FALSE(WarnShown());
  // Sent while the answer is handled, before the timers have run on. Both ids go out as numbers
  // here, although the controller keeps them as text.
  EXPECT_EQ(relay.Receive(), R"({"u":10001,"r":31})") << "registration";
  world->RunFor(0.1);
  // The timer's first firing sends the same datagram as the registration, so a second identical
  // one has to arrive. The single active timer below is the one that repeats it.
  EXPECT_EQ(relay.Receive(), R"({"u":10001,"r":31})") << "the keep-alive fires at once";
  EXPECT_EQ(room->GetComponent<MyTimeManager>()->activeCount(), 1u);

  // Fatal, because at() on a player who is not there would throw.
  ASSERT_EQ(room->_personDic.size(), 3u);
  EXPECT_FALSE(room->_personDic.at("10001").ready);
  EXPECT_TRUE(room->_personDic.at("10002").ready);
  EXPECT_EQ(room->_personDic.at("10002").name, "Ann");
  EXPECT_FALSE(room->_personDic.at("10003").ready);
  EXPECT_EQ(room->_personDic.at("10001").roleid, 1);
  EXPECT_EQ(room->_personDic.at("10001").skinid, 203);
  EXPECT_TRUE(ui->_roomWinShown);
  EXPECT_TRUE(lobby->transform()->Find("RoomWin")->gameObject()->activeSelf());
}

TEST_F(SessionRequests, AJoinWithoutARelayAddressWarnsAndStillFillsTheRoom) {
  Room* room = MakeRoom();
  engine::GameObject* lobby = engine::GameObject::Create("UIRoot");
  MainUI* ui = lobby->AddComponent<MainUI>();
  Room::_roomId = "12";
  Center()->SendAddRoom(0);
  Answer(Only(), {{"code", 200}});  // no "roomId": the previous one stays
  Sent add = Only();
  EXPECT_EQ(add.body["roomId"], "12");
  // "12ab" is not a number, so the relay address cannot be read and the short warning " ! " is
  // shown. The player list in the same answer is used regardless.
  Answer(add, {{"code", 200}, {"udpIp", "127.0.0.1"}, {"udpPort", "12ab"},
               {"playerList", {{{"uid", "10001"}, {"skinId", 203}, {"roleId", 1}, {"name", "Me"}, {"state", 1}}}}});
  EXPECT_TRUE(WarnShown());
  EXPECT_EQ(TextAt("Warn/Di/Text"), " ! ");
  EXPECT_EQ(room->_personDic.size(), 1u);
  EXPECT_TRUE(room->_personDic.at("10001").ready);
  EXPECT_TRUE(ui->_roomWinShown);
  // Timers that run and timers that still wait are added up, so this proves that no keep-alive was
  // set up at all.
  EXPECT_EQ(room->GetComponent<MyTimeManager>()->activeCount() + room->GetComponent<MyTimeManager>()->pendingCount(), 0u);
}

TEST_F(SessionRequests, ARefusedJoinStopsTheChain) {
  MakeRoom();
  Center()->SendAddRoom(0);
  // The refusal is shown as a warning, and the second request of the join is not sent.
  Answer(Only(), {{"code", -401}});
  EXPECT_TRUE(NoRequest("room.roomHandler.roomAddPlayer"));
  EXPECT_EQ(TextAt("Warn/Di/Text"), " Room is full ");
}

TEST_F(SessionRequests, AJoinThatTimesOutUnwindsSoTheNextJoinWorks) {
  MakeRoom();
  Center()->SendAddRoom(0);
  // Kept so that it can be answered after it has timed out.
  Sent lost = Only();
  EXPECT_TRUE(Center()->Joining());
  // Moves the client's own clock past the request timeout without waiting in real time.
  Net()->Advance(std::chrono::seconds(11));
  Frames();
  EXPECT_FALSE(Center()->Joining()) << "the timeout ends the join as a refusal would";
  EXPECT_EQ(TextAt("Warn/Di/Text"), " Error, reason: request timeout: room.roomHandler.getUnwantedRoomId ");
  Respond(lost, {{"code", 200}, {"roomId", 5}});  // too late: dropped
  Frames();
  EXPECT_TRUE(NoRequest("room.roomHandler.roomAddPlayer"));

  // A new join can start because the timeout ended the old one; its answer leads to the second
  // request as usual.
  Center()->SendAddRoom(0);
  Answer(Only(), {{"code", 200}, {"roomId", 31}});
  EXPECT_EQ(Only().route, "room.roomHandler.roomAddPlayer");
}

TEST_F(SessionRequests, ATimedOutDroppedGoldRequestTakesItsTextWithIt) {
  std::vector<std::string> got;
  auto fun = [&](const std::string& p) { got.push_back(p); };
  Center()->PickDownGold("10001", 10, "u1", "lost", fun);
  // Takes the request off the list and leaves it without an answer.
  Only();
  Net()->Advance(std::chrono::seconds(11));
  Frames();
  EXPECT_TRUE(Center()->_queueUID.empty());
  Center()->PickDownGold("10001", 10, "u2", "second", fun);
  Sent b = Only();
  Center()->PickDownGold("10001", 10, "u3", "third", fun);
  Sent c = Only();
  Answer(b, {{"code", 200}});
  Answer(c, {{"code", 200}});
  // Had "lost" stayed in the queue, the two answers would have reported "lost" and "second", each
  // one place behind.
  EXPECT_EQ(got, (std::vector<std::string>{"second", "third"}));
}

TEST_F(SessionRequests, AnUnusableRelayShowsTheNetworkWarning) {
  MakeRoom();
  // Returns no address for any name, so relay.invalid fails without a real lookup.
  UDPCom::SetResolver([](std::string_view) { return tb::ResolveResult{{}, "Host not found"}; });
  struct Case {
    const char* ip;
    const char* port;
    const char* text;
  };
  // Ports 0 and 70000 are numbers but lie outside 1 to 65535, and the last case has a usable port
  // but a name that cannot be resolved. All three give the full message, unlike a port that is not
  // a number.
  for (const Case& c : {Case{"127.0.0.1", "0", " Network error, reason: relay 127.0.0.1 port 0 cannot be used "},
                        Case{"127.0.0.1", "70000", " Network error, reason: relay 127.0.0.1 port 70000 cannot be used "},
                        Case{"relay.invalid", "3300", " Network error, reason: relay relay.invalid port 3300 cannot be used "}}) {
    Center()->_reLink = false;  // close the last case's warning without logging in again
    Center()->HideLog();
    Center()->SendAddRoom(0);
    Answer(Only(), {{"code", 200}, {"roomId", 3}});
    Answer(Only(), {{"code", 200}, {"udpIp", c.ip}, {"udpPort", c.port}, {"playerList", Json::array()}});
    EXPECT_TRUE(WarnShown()) << c.port;
    EXPECT_EQ(TextAt("Warn/Di/Text"), c.text);
    EXPECT_TRUE(Center()->_reLink) << "closing the warning logs in again";
  }
  // The resolver is set on the class and outlasts this test, so the stub has to be taken out
  // again.
  UDPCom::SetResolver({});
}
