// The bad network on purpose: the delay line's holding, loss and order, and the UDP socket's
// datagrams through it to a real loopback peer.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NetImpairment.h"
#include "platform/Udp.h"
#include "support/Loopback.h"
#include "support/Process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// What came out of a delay line, and when.
struct Arrivals {
  // Guards items: the sink appends under it and Count reads under it, so a test can poll the count
  // while arrivals are still coming in.
  std::mutex lock;
  std::vector<std::pair<std::string, Clock::time_point>> items;
  // The function handed out keeps a pointer to this object, so the Arrivals must outlive the delay
  // line that holds it. The tests declare it first, which has the line destroyed before it.
  tb::DelayLine::Sink Sink() {
    return [this](std::string bytes) {
      std::lock_guard guard(lock);
      items.emplace_back(std::move(bytes), Clock::now());
    };
  }
  size_t Count() {
    std::lock_guard guard(lock);
    return items.size();
  }
};

TEST(DelayLine, HoldsEverySendForTheDelayWithinTheJitter) {
  Arrivals out;
  const tb::NetImpairment bad{.delayMs = 60, .jitterMs = 20};
  tb::DelayLine line(bad, tb::DelayLine::Mode::Datagrams, out.Sink());
  std::vector<Clock::time_point> sent;
  for (int i = 0; i < 20; ++i) {
    sent.push_back(Clock::now());
    line.Push(std::to_string(i));
  }
  ASSERT_TRUE(tbtest::WaitUntil([&] { return out.Count() == 20; }, 5s, 2ms));
  for (auto& [bytes, when] : out.items) {
    // Each payload is the index of its send, so an arrival finds its own send time even when
    // jitter has changed the order. The earliest arrival allowed is 60 - 20 = 40 ms; there is no
    // upper check, as a busy machine may deliver late.
    const double ms = std::chrono::duration<double, std::milli>(when - sent[std::stoi(bytes)]).count();
    EXPECT_GE(ms, 40) << "datagram " << bytes;
  }
  EXPECT_EQ(line.Lost(), 0u);
}

TEST(DelayLine, WhatIsHeldWhenAStreamIsClearedNeverArrivesAndLaterSendsDo) {
  Arrivals out;
  tb::DelayLine line(tb::NetImpairment{.delayMs = 50}, tb::DelayLine::Mode::Stream, out.Sink());
  for (int i = 0; i < 10; ++i) line.Push("old");
  // This has to run within 50 ms of the first push, or an old send could already be out.
  line.Clear();
  line.Push("new");
  ASSERT_TRUE(tbtest::WaitUntil([&] { return out.Count() >= 1; }, 5s, 2ms));
  // A stale send would have been due before the new one.
  ASSERT_EQ(out.Count(), 1u);
  EXPECT_EQ(out.items[0].first, "new");
}

TEST(DelayLine, DatagramsAreLostAtTheRateAskedAndAStreamLosesNothingAndKeepsItsOrder) {
  struct Case {
    tb::DelayLine::Mode mode;
    double loss;
    size_t least, most;  ///< of 1000 sends, how many arrive
  };
  // At 30 percent loss 700 of 1000 are expected, with a standard deviation of sqrt(1000 * 0.3 *
  // 0.7), about 14.5, so a band of 100 either way practically never fails by chance.
  const Case cases[] = {
      {tb::DelayLine::Mode::Datagrams, 0, 1000, 1000},
      {tb::DelayLine::Mode::Datagrams, 30, 600, 800},  // seven standard deviations either side
      {tb::DelayLine::Mode::Datagrams, 100, 0, 0},
      {tb::DelayLine::Mode::Stream, 30, 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.loss) + (c.mode == tb::DelayLine::Mode::Stream ? "% stream" : "% datagrams"));
    Arrivals out;
    {
      tb::DelayLine line(tb::NetImpairment{.delayMs = 1, .jitterMs = 1, .lossPercent = c.loss}, c.mode, out.Sink());
      for (int i = 0; i < 1000; ++i) line.Push(std::to_string(i));
      // Read once, right after the last push: the wait below needs this count to be final by then.
      // At 100 percent loss it is 1000 and the wait ends with no arrival.
      const size_t lost = line.Lost();
      EXPECT_EQ(line.Taken(), 1000u);
      // A stream's lost package waits for its retransmission (and everything after it too).
      ASSERT_TRUE(tbtest::WaitUntil([&] { return out.Count() + (c.mode == tb::DelayLine::Mode::Stream ? 0 : lost) == 1000; },
                                    10s, 2ms));
    }
    EXPECT_GE(out.items.size(), c.least);
    EXPECT_LE(out.items.size(), c.most);
    if (c.mode != tb::DelayLine::Mode::Stream) continue;
    for (size_t i = 0; i < out.items.size(); ++i) ASSERT_EQ(out.items[i].first, std::to_string(i)) << "in order";
  }
}

TEST(DelayLine, TheUdpSocketSendsThroughItWhenTheNetworkIsMadeBad) {
  // A real peer on loopback.
  const int peer = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::uint16_t port = 0;
  // Another program can take the port between the choice and the bind, so a failed bind asks for a
  // new one. The reset to 0 lets the check below notice that all 20 tries failed.
  for (int attempt = 0; attempt < 20; ++attempt) {
    port = tbtest::FreePort();
    a.sin_port = htons(port);
    if (bind(peer, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
    port = 0;
  }
  ASSERT_NE(port, 0);
  // A datagram that never comes makes recv return -1 after 5 s, so the test fails instead of
  // hanging.
  timeval wait{5, 0};
  setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

  struct Case {
    tb::NetImpairment net;
    double leastMs;
  };
  // The first pass has no impairment and no least time; the second holds for 80 ms and accepts 75.
  for (const Case& c : {Case{{}, 0}, Case{{.delayMs = 80}, 75}}) {
    SCOPED_TRACE(c.net.delayMs);
    tb::NetImpairment::Set(c.net);
    std::string error;
    auto socket = tb::UdpSocket::Connect({tb::IpFamily::V4, "127.0.0.1"}, port, &error);
    ASSERT_TRUE(socket) << error;
    const auto sent = Clock::now();
    ASSERT_TRUE(socket->Send(std::string_view("hello")));
    char buffer[64];
    const ssize_t n = recv(peer, buffer, sizeof buffer, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    ASSERT_EQ(n, 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_GE(ms, c.leastMs);
    // A datagram still held when the socket closes goes nowhere, and closing waits for nothing.
    if (c.net.Any()) socket->Send(std::string_view("late"));
    socket->Close();
  }
  tb::NetImpairment::Set({});
  close(peer);
}

}  // namespace
