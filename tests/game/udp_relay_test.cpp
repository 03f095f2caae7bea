// The relay channel over real loopback sockets, with a tiny relay in the test.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "match/Logic.h"
#include "match/MyTimeManager.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"
#include "session/Records.h"
#include "session/RelayEnvelope.h"
#include "session/UDPCom.h"
#include "session/UserInfo.h"
#include "support/TinyRelay.h"

namespace {

using namespace std::chrono_literals;
using tbtest::TinyRelay;

/// Runs frames (virtual clock) until `done` holds or the real-time limit passes.
bool PumpUntil(engine::World& world, const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    world.Frame();
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

const std::vector<std::string>* RecordsOf(const std::string& uid) {
  for (auto& [sender, records] : Logic::_infoDic)
    if (sender == uid) return &records;
  return nullptr;
}

class UdpRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetQuiet(true);
    Room::_roomId = "3";
    UserInfo::Instance().UID = "7";
    Logic::_infoDic.clear();
    UDPCom::_queueUDP().Clear();
    UDPCom::SetResolver({});
    ASSERT_EQ(Logic::Instance(), nullptr);  // the previous test's world took it down
    holder_ = engine::GameObject::Create("Session");
    udp_ = holder_->AddComponent<UDPCom>();
    world_.Frame();
  }
  void TearDown() override {
    UDPCom::SetResolver({});
    engine::Log::SetQuiet(false);
  }

  engine::World world_;
  engine::GameObject* holder_ = nullptr;
  UDPCom* udp_ = nullptr;
  engine::LogCapture log_;
};

TEST_F(UdpRelayTest, RecordTravelsOverIpv4AndComesBackAsAddInfo) {
  TinyRelay relay(AF_INET);
  udp_->SetUDPInfo("127.0.0.1", relay.port());
  EXPECT_TRUE(log_.Contains("U2 V4"));
  EXPECT_FALSE(udp_->_v6);
  EXPECT_EQ(udp_->_ip, "127.0.0.1");
  EXPECT_EQ(udp_->_port, relay.port());

  ConnectionCenter::Broadcast("7", STUBOM("bom1", 3.25f).GetString());
  ConnectionCenter::Broadcast("7", "");
  ConnectionCenter::Broadcast("7", std::nullopt);
  auto got = relay.WaitFor(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "{\"u\":7,\"r\":3,\"x\":\"b|bom1|3.25\"}");
  EXPECT_EQ(got[1], "{\"u\":7,\"r\":3}");
  EXPECT_EQ(got[2], "{\"u\":7,\"r\":3,\"x\":\"\"}");

  // Back from the relay: a keep-alive echo, junk, and two records of two senders.
  relay.SendToPeers("{\"u\":7,\"r\":3}");
  relay.SendToPeers("0123456789");
  relay.SendToPeers(RelayEnvelope::Build("12", "3", STUCONTROL(3, 0.7071f, -0.7071f, 0, 1.5f, 0, 90, 12.5f).GetString()));
  relay.SendToPeers(RelayEnvelope::Build("9", "3", STUBOM("bom1", 3.25f).GetString()));
  relay.SendToPeers(RelayEnvelope::Build("12", "3", STUDEAD(0, 0, 0, 13).GetString()));
  ASSERT_TRUE(PumpUntil(world_, [] {
    auto* r = RecordsOf("12");
    return r && r->size() == 2 && RecordsOf("9");
  }));
  EXPECT_EQ(*RecordsOf("12"), (std::vector<std::string>{"c|3|.7|-.7||1.5||90|12.5", "d|0|||13"}));
  EXPECT_EQ(*RecordsOf("9"), (std::vector<std::string>{"b|bom1|3.25"}));
  EXPECT_EQ(Logic::_infoDic.size(), 2u);  // the echo and the junk gave nothing
  EXPECT_TRUE(log_.Contains("UDP skipped 1 malformed datagram(s), last TooShort"));
}

TEST_F(UdpRelayTest, RecordTravelsOverIpv6) {
  TinyRelay relay(AF_INET6);
  udp_->SetUDPInfo("::1", relay.port());
  EXPECT_TRUE(log_.Contains("U2 V6"));
  EXPECT_TRUE(udp_->_v6);

  ConnectionCenter::Broadcast("7", "");
  ASSERT_EQ(relay.WaitFor(1).size(), 1u);
  relay.SendToPeers(RelayEnvelope::Build("12", "3", STUTIME("12", 1, 0, 0, 2).GetString()));
  ASSERT_TRUE(PumpUntil(world_, [] { return RecordsOf("12") != nullptr; }));
  EXPECT_EQ(RecordsOf("12")->front(), "t|12|1|||2");
}

// The resolver's order decides the family; the first usable answer wins.
TEST_F(UdpRelayTest, HostNameTakesTheFirstAnswerInOrder) {
  TinyRelay relay6(AF_INET6);
  UDPCom::SetResolver([](std::string_view host) {
    EXPECT_EQ(host, "relay.example");
    return tb::ResolveResult{{{tb::IpFamily::V6, "::1"}, {tb::IpFamily::V4, "127.0.0.1"}}, {}};
  });
  udp_->SetUDPInfo("relay.example", relay6.port());
  EXPECT_TRUE(log_.Contains("U1 V6"));
  EXPECT_TRUE(udp_->_v6);
  ConnectionCenter::Broadcast("7", "");
  EXPECT_EQ(relay6.WaitFor(1).size(), 1u);

  TinyRelay relay4(AF_INET);
  UDPCom::SetResolver([](std::string_view) {
    return tb::ResolveResult{{{tb::IpFamily::V4, "127.0.0.1"}, {tb::IpFamily::V6, "::1"}}, {}};
  });
  udp_->SetUDPInfo("relay.example", relay4.port());
  EXPECT_TRUE(log_.Contains("U1 V4"));
  EXPECT_FALSE(udp_->_v6);
  ConnectionCenter::Broadcast("7", "");
  EXPECT_EQ(relay4.WaitFor(1).size(), 1u);
}

TEST_F(UdpRelayTest, SystemResolverAnswersLocalhostWithALoopbackAddress) {
  tb::ResolveResult r = tb::ResolveHost("localhost");
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_FALSE(r.addresses.empty());
  for (auto& a : r.addresses) EXPECT_TRUE(a.text == "127.0.0.1" || a.text == "::1") << a.text;
  EXPECT_FALSE(tb::ResolveHost("no-such-host.invalid").error.empty());
}

TEST_F(UdpRelayTest, UnusableAddressLeavesNoSocketAndSendsNothing) {
  TinyRelay relay(AF_INET);
  udp_->SetUDPInfo("127.0.0.1", relay.port());
  ASSERT_NE(udp_->_client, nullptr);

  UDPCom::SetResolver([](std::string_view) { return tb::ResolveResult{{}, "Host not found"}; });
  udp_->SetUDPInfo("relay.example", relay.port());
  EXPECT_EQ(udp_->_client, nullptr);  // the previous room's socket is closed too
  udp_->SetUDPInfo("127.0.0.1", 70000);
  EXPECT_EQ(udp_->_client, nullptr);
  ConnectionCenter::Broadcast("7", "");  // no socket: dropped, no crash
  // A usable address again: the relay hears the marker and nothing before it.
  udp_->SetUDPInfo("127.0.0.1", relay.port());
  ConnectionCenter::Broadcast("7", "marker");
  EXPECT_EQ(relay.WaitFor(1), (std::vector<std::string>{"{\"u\":7,\"r\":3,\"x\":\"marker\"}"}));
}

// A new room's address replaces the socket; only the new one carries traffic.
TEST_F(UdpRelayTest, NewRoomAddressReplacesThePreviousSocket) {
  TinyRelay first(AF_INET);
  TinyRelay second(AF_INET);
  udp_->SetUDPInfo("127.0.0.1", first.port());
  ConnectionCenter::Broadcast("7", "");
  ASSERT_EQ(first.WaitFor(1).size(), 1u);
  udp_->SetUDPInfo("127.0.0.1", second.port());
  ConnectionCenter::Broadcast("7", "");
  ASSERT_EQ(second.WaitFor(1).size(), 1u);
  first.SendToPeers(RelayEnvelope::Build("12", "3", "b|old|1"));  // to the closed socket
  second.SendToPeers(RelayEnvelope::Build("13", "3", "b|new|1"));
  ASSERT_TRUE(PumpUntil(world_, [] { return RecordsOf("13") != nullptr; }));
  EXPECT_EQ(RecordsOf("12"), nullptr);
  EXPECT_EQ(first.Received().size(), 1u);
}

TEST_F(UdpRelayTest, NothingLeavesOnceTheGameHasEnded) {
  TinyRelay relay(AF_INET);
  udp_->SetUDPInfo("127.0.0.1", relay.port());
  auto* fight = engine::GameObject::Create("Logic");
  Logic* logic = fight->AddComponent<Logic>();
  world_.Frame();
  ASSERT_EQ(Logic::Instance(), logic);

  logic->_gameEnd = true;
  ConnectionCenter::Broadcast("7", STUBOM("late", 1).GetString());
  ConnectionCenter::Broadcast("7", "");
  logic->_gameEnd = false;
  ConnectionCenter::Broadcast("7", STUBOM("marker", 2).GetString());
  // Datagrams leave in the order they were sent: the first to arrive is the marker.
  auto got = relay.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);  // the ended-game texts never left
  EXPECT_EQ(got[0], "{\"u\":7,\"r\":3,\"x\":\"b|marker|2\"}");
}

// Registration once, then the keep-alive at once and every 2 s of game clock.
TEST_F(UdpRelayTest, RegistrationThenKeepAliveEveryTwoSeconds) {
  TinyRelay relay(AF_INET);
  udp_->SetUDPInfo("127.0.0.1", relay.port());
  auto* room = engine::GameObject::Create("Room");
  MyTimeManager* timers = room->AddComponent<MyTimeManager>();
  world_.Frame();
  int id = UDPCom::StartRegistration(*timers);
  EXPECT_GT(id, 0);
  ASSERT_EQ(relay.WaitFor(1).size(), 1u);  // sent at once, before any tick
  world_.RunFor(5.0);                     // keep-alives near 0, 2 and 4 s
  // Datagrams leave in the order they were sent: once the marker is in, all before it are.
  const std::string keepAlive = "{\"u\":7,\"r\":3}", marker = "{\"u\":7,\"r\":3,\"x\":\"marker\"}";
  ConnectionCenter::Broadcast("7", "marker");
  std::vector<std::string> want(4, keepAlive);
  want.push_back(marker);
  EXPECT_EQ(relay.WaitFor(5), want);

  // Once the match has ended the keep-alive stays home too.
  auto* fight = engine::GameObject::Create("Logic");
  Logic* logic = fight->AddComponent<Logic>();
  logic->_gameEnd = true;
  world_.RunFor(4.0);
  logic->_gameEnd = false;
  ConnectionCenter::Broadcast("7", "marker");
  want.push_back(marker);
  EXPECT_EQ(relay.WaitFor(6), want);

  // The timer ends with the room's timer service.
  engine::Destroy(fight);
  engine::Destroy(room);
  world_.RunFor(4.0);
  ConnectionCenter::Broadcast("7", "marker");
  want.push_back(marker);
  EXPECT_EQ(relay.WaitFor(7), want);
}

TEST_F(UdpRelayTest, TextOutsideAsciiIsSentAsQuestionMarks) {
  TinyRelay relay(AF_INET);
  udp_->SetUDPInfo("127.0.0.1", relay.port());
  ConnectionCenter::Broadcast("7", STUBUFF(9, 1, 0, 0, 0, "gr\xC3\xA4s", "", "", 1).GetString());
  auto got = relay.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "{\"u\":7,\"r\":3,\"x\":\"f|9|1|0|0|0|gr?s|||1\"}");
}

// One physics step drains exactly what was queued when it began.
TEST_F(UdpRelayTest, StepDrainsTheQueuedDatagramsInOrder) {
  auto push = [](const std::string& text) { UDPCom::_queueUDP().Push(std::vector<std::uint8_t>(text.begin(), text.end())); };
  push(RelayEnvelope::Build("5", "3", "b|one|1"));
  push(RelayEnvelope::Build("5", "3", "b|two|2"));
  push(RelayEnvelope::Build("6", "3", "b|three|3"));
  udp_->FixedUpdate();
  EXPECT_EQ(UDPCom::_queueUDP().Count(), 0u);
  ASSERT_NE(RecordsOf("5"), nullptr);
  EXPECT_EQ(*RecordsOf("5"), (std::vector<std::string>{"b|one|1", "b|two|2"}));
  EXPECT_EQ(*RecordsOf("6"), (std::vector<std::string>{"b|three|3"}));
}

TEST_F(UdpRelayTest, DestroyingTheChannelClosesItsSocket) {
  TinyRelay relay(AF_INET);
  udp_->SetUDPInfo("127.0.0.1", relay.port());
  ConnectionCenter::Broadcast("7", "");
  ASSERT_EQ(relay.WaitFor(1).size(), 1u);
  engine::Destroy(holder_);
  world_.Frame();
  EXPECT_EQ(UDPCom::Instance(), nullptr);
  ConnectionCenter::Broadcast("7", "");  // no channel: dropped
  relay.SendToPeers(RelayEnvelope::Build("12", "3", "b|x|1"));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(UDPCom::_queueUDP().Count(), 0u);
  EXPECT_EQ(relay.Received().size(), 1u);
}

}  // namespace

TEST_F(UdpRelayTest, AStepDrainsWhatWasQueuedWhenItBeganAndLeavesLaterArrivalsForTheNext) {
  // The receive thread keeps enqueuing while the step drains: the step must still end, and
  // what arrived meanwhile waits, so one flood cannot hold a physics step.
  const std::string text = RelayEnvelope::Build("5", "3", "b|flood|1");
  const std::vector<std::uint8_t> datagram(text.begin(), text.end());
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    while (!stop) {
      if (UDPCom::_queueUDP().Count() < 100'000) UDPCom::_queueUDP().Push(datagram);
      else std::this_thread::yield();
    }
  });
  while (UDPCom::_queueUDP().Count() < 20000) std::this_thread::yield();
  // A busy machine (or one core) can leave the producer without a turn for many steps, so steps
  // are repeated, for a bounded time, until one ran while datagrams kept coming.
  std::size_t left = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (left == 0 && std::chrono::steady_clock::now() < deadline) {
    udp_->FixedUpdate();
    left = UDPCom::_queueUDP().Count();
  }
  stop = true;
  producer.join();
  ASSERT_NE(RecordsOf("5"), nullptr);
  EXPECT_GE(RecordsOf("5")->size(), 20000u);
  EXPECT_GT(left, 0u) << "datagrams that came during the step wait for the next";
  UDPCom::_queueUDP().Clear();
}
