// The platform's UDP socket, HTTP GET and XML reader against real loopback peers and real
// documents.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/Http.h"
#include "platform/Udp.h"
#include "platform/Xml.h"
#include "support/Loopback.h"
#include "support/Process.h"

namespace {

using namespace std::chrono_literals;

/// Polls `done` every 2 ms until it holds; false after 10 s.
template <class Pred>
bool WaitUntil(const Pred& done) {
  return tbtest::WaitUntil(done, 10s, 2ms);
}

/// A socket of `type` bound on 127.0.0.1 at a free port.
int BoundSocket(int type, std::uint16_t& port) {
  const int fd = socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Up to 20 ports are tried, since another program may take one between the choice and the bind.
  // On success the caller owns the socket and port holds its number; on failure the socket is
  // closed here and port keeps the last one tried.
  for (int attempt = 0; attempt < 20; ++attempt) {
    port = tbtest::FreePort();
    a.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  }
  close(fd);
  return -1;
}

TEST(IpAddress, LiteralsParseToTheirFamilyAndCanonicalText) {
  struct Case {
    const char* text;
    bool ok;
    tb::IpFamily family;
    // Differs from text where an address has several spellings: the long form of the IPv6 loopback
    // must come back as ::1.
    const char* canonical;
  };
  const Case cases[] = {
      {"127.0.0.1", true, tb::IpFamily::V4, "127.0.0.1"},
      {"::1", true, tb::IpFamily::V6, "::1"},
      {"0:0:0:0:0:0:0:1", true, tb::IpFamily::V6, "::1"},
      {"1.2.3", false, {}, ""},
      {"256.1.1.1", false, {}, ""},
      {"localhost", false, {}, ""},
      {"", false, {}, ""},
  };
  for (const Case& c : cases) {
    auto ip = tb::ParseIpAddress(c.text);
    ASSERT_EQ(ip.has_value(), c.ok) << c.text;
    // The rows that must be refused stop here, so their placeholder family and text are not
    // compared.
    if (!ip) continue;
    EXPECT_EQ(ip->family, c.family) << c.text;
    EXPECT_EQ(ip->text, c.canonical) << c.text;
  }
  auto resolved = tb::ResolveHost("127.0.0.1");
  ASSERT_EQ(resolved.addresses.size(), 1u) << resolved.error;
  EXPECT_EQ(resolved.addresses[0].text, "127.0.0.1");
}

TEST(UdpSocket, DatagramsGoToThePeerAndItsAnswersAreDrainedInOrder) {
  std::uint16_t port = 0;
  const int peer = BoundSocket(SOCK_DGRAM, port);
  ASSERT_GE(peer, 0);
  std::string error;
  auto socket = tb::UdpSocket::Connect(*tb::ParseIpAddress("127.0.0.1"), port, &error);
  ASSERT_NE(socket, nullptr) << error;
  std::vector<std::string> received;
  // Copies the bytes, so received does not depend on the span once the handler has returned.
  auto collect = [&](std::span<const std::uint8_t> d) { received.emplace_back(d.begin(), d.end()); };
  // Receive has to come back at once with 0 here; one that blocked would hang, as the peer sends
  // only after the ping.
  EXPECT_EQ(socket->Receive(collect), 0u) << "nothing has come";
  ASSERT_TRUE(socket->Send(std::string_view("ping")));

  // The peer socket blocks, so poll puts a limit of 10 s on the wait before recvfrom is called.
  pollfd p{peer, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the peer got nothing";
  char buf[64];
  sockaddr_in from{};
  socklen_t len = sizeof from;
  const ssize_t n = recvfrom(peer, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
  // A failed recvfrom gives -1, which as a size_t would ask for an enormous string; max turns it
  // into an empty one.
  ASSERT_EQ(std::string(buf, static_cast<size_t>(std::max<ssize_t>(n, 0))), "ping");
  EXPECT_EQ(ntohs(from.sin_port), socket->LocalPort());
  // Sends to the address recvfrom filled in, so it is of use only after the ping. strlen leaves
  // out the terminating zero, which makes "" a datagram of no bytes.
  auto answer = [&](const char* text) { sendto(peer, text, std::strlen(text), 0, reinterpret_cast<sockaddr*>(&from), len); };
  for (const char* text : {"pong", "", "last"}) answer(text);
  // The answers may be spread over several drains, so received grows until three are in. A surplus
  // datagram would end the wait too and then fail the comparison.
  EXPECT_TRUE(WaitUntil([&] {
    socket->Receive(collect);
    return received.size() >= 3;
  }));
  EXPECT_EQ(received, (std::vector<std::string>{"pong", "", "last"})) << "an empty datagram is one too";

  // Bursts around the size the socket reads at a time arrive whole and in order.
  for (const int burst : {15, 16, 17, 40}) {
    SCOPED_TRACE(burst);
    received.clear();
    std::vector<std::string> sent;
    for (int i = 0; i < burst; ++i) sent.push_back(std::to_string(i));
    for (const std::string& text : sent) answer(text.c_str());
    EXPECT_TRUE(WaitUntil([&] {
      socket->Receive(collect);
      return received.size() >= sent.size();
    }));
    EXPECT_EQ(received, sent);
  }

  // What arrives while a drain runs waits for the next one, in order: each datagram of a burst
  // larger than a read's batch is answered from the handler, and no drain hands over an answer
  // sent during it.
  received.clear();
  std::vector<std::string> want;
  for (int i = 0; i < 20; ++i) want.push_back(std::to_string(i));
  for (const std::string& text : want) answer(text.c_str());
  // These are not sent here: the handler below sends re0 to re19 as it meets 0 to 19, so the wait
  // is for 40 datagrams in all.
  for (int i = 0; i < 20; ++i) want.push_back("re" + std::to_string(i));
  std::vector<std::string> sentDuringThisDrain;
  std::size_t takenTooSoon = 0;
  ASSERT_TRUE(WaitUntil([&] {
    // Emptied before each drain, so it names just the answers sent by the drain now running. An
    // answer from an earlier drain may rightly be handed over in this one.
    sentDuringThisDrain.clear();
    socket->Receive([&](std::span<const std::uint8_t> d) {
      const std::string text(d.begin(), d.end());
      if (std::find(sentDuringThisDrain.begin(), sentDuringThisDrain.end(), text) != sentDuringThisDrain.end()) ++takenTooSoon;
      received.push_back(text);
      // Answers are not answered in turn, or the exchange would never end: 5 brings re5, and re5
      // stops here.
      if (text.starts_with("re")) return;
      sentDuringThisDrain.push_back("re" + text);
      answer(sentDuringThisDrain.back().c_str());
    });
    return received.size() >= want.size();
  }));
  EXPECT_EQ(received, want);
  EXPECT_EQ(takenTooSoon, 0u) << "datagrams that came during a drain wait for the next";

  // Left unread, so that the Receive after Close has something it must not hand over. The second
  // Close checks that closing twice does no harm.
  answer("unread");
  socket->Close();
  socket->Close();
  EXPECT_FALSE(socket->IsOpen());
  EXPECT_FALSE(socket->Send(std::string_view("late")));
  EXPECT_EQ(socket->Receive(collect), 0u);
  close(peer);
}

/// Answers each connection on a loopback port with one canned HTTP response, then closes it.
class CannedHttpServer {
 public:
  explicit CannedHttpServer(std::string response) : response_(std::move(response)) {
    fd_ = BoundSocket(SOCK_STREAM, port_);
    if (fd_ >= 0) listen(fd_, 4);
    // Started last, because the worker uses fd_, which must be bound and listening by then.
    worker_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // Waiting in steps of 50 ms instead of blocking in accept lets the loop see stop_ soon
        // when no client comes. If no socket could be bound, poll ignores the negative descriptor
        // and simply times out.
        if (::poll(&p, 1, 50) != 1) continue;
        const int c = accept(fd_, nullptr, nullptr);
        if (c < 0) continue;
        char buf[2048];
        std::string request;
        // The headers may come in pieces, so reading goes on to the blank line that ends them.
        // Closing with request bytes unread could reset the connection and lose the response.
        while (request.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = recv(c, buf, sizeof buf, 0);
          if (n <= 0) break;
          request.append(buf, static_cast<size_t>(n));
        }
        // Without MSG_NOSIGNAL, a client that has already gone would raise SIGPIPE and end the
        // whole test program.
        send(c, response_.data(), response_.size(), MSG_NOSIGNAL);
        close(c);
      }
    });
  }
  ~CannedHttpServer() {
    // The order counts: the worker must have ended before fd_ is closed, or it could poll a
    // descriptor number that has been given to something else.
    stop_ = true;
    worker_.join();
    if (fd_ >= 0) close(fd_);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::uint16_t port() const { return port_; }

 private:
  std::string response_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

TEST(HttpGet, ABodyArrivesWithItsStatusAndLengthAndErrorsAreReported) {
  CannedHttpServer ok("HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\nhello world");
  tb::HttpGet get(ok.Url("/version.txt"));
  ASSERT_TRUE(WaitUntil([&] { return get.Finished(); }));
  ASSERT_EQ(get.GetState(), tb::HttpGet::State::Done) << get.Error();
  EXPECT_EQ(get.Status(), 200);
  EXPECT_EQ(get.ContentLength(), 11);
  EXPECT_EQ(get.TakeText(), "hello world");
  EXPECT_TRUE(get.AtEnd());

  CannedHttpServer missing("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  tb::HttpGet notFound(missing.Url("/nope"));
  ASSERT_TRUE(WaitUntil([&] { return notFound.Finished(); }));
  EXPECT_EQ(notFound.GetState(), tb::HttpGet::State::Failed);
  EXPECT_EQ(notFound.Status(), 404);
  EXPECT_FALSE(notFound.Error().empty());

  // Announces 50 bytes, sends 3 and closes, so the status is 200 and the length alone shows that
  // the body is incomplete.
  CannedHttpServer shortBody("HTTP/1.1 200 OK\r\nContent-Length: 50\r\nConnection: close\r\n\r\ncut");
  tb::HttpGet cut(shortBody.Url("/cut"));
  ASSERT_TRUE(WaitUntil([&] { return cut.Finished(); }));
  EXPECT_EQ(cut.GetState(), tb::HttpGet::State::Failed) << "a body shorter than its length is no success";

  tb::HttpGet refused("http://127.0.0.1:" + std::to_string(tbtest::FreePort()) + "/");
  ASSERT_TRUE(WaitUntil([&] { return refused.Finished(); }));
  EXPECT_EQ(refused.GetState(), tb::HttpGet::State::Failed);
  EXPECT_FALSE(refused.Error().empty());
}

TEST(Xml, ElementsKeepTheirOrderAndTextAndMalformedDocumentsSayWhy) {
  auto root = tb::ParseXml(R"(<?xml version="1.0"?>
    <assets version="3"><!-- dropped --><bundle>common/base</bundle><bundle>ui/panel</bundle><empty/></assets>)");
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->name, "assets");
  ASSERT_EQ(root->children.size(), 3u);
  EXPECT_EQ(root->children[0].text, "common/base");
  EXPECT_EQ(root->children[1].text, "ui/panel");
  EXPECT_EQ(root->children[2].name, "empty");
  EXPECT_EQ(root->children[2].text, "");

  // Five ways to be malformed: nothing at all, an element left open, a wrong end tag, text without
  // a root, and crossed nesting. The error string is new in each pass, so no message can carry
  // over from the one before.
  for (const char* broken : {"", "<a>", "<a></b>", "text only", "<a><b></a></b>"}) {
    std::string error;
    EXPECT_FALSE(tb::ParseXml(broken, &error).has_value()) << broken;
    EXPECT_FALSE(error.empty()) << broken;
  }
  std::string error;
  EXPECT_FALSE(tb::LoadXmlFile("/nonexistent/file.xml", &error).has_value());
  EXPECT_FALSE(error.empty());
}

}  // namespace
