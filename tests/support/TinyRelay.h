#pragma once
// A UDP relay on one loopback address for tests of the relay channel and of what the game relays.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tbtest {

using namespace std::chrono_literals;

/// A relay on one loopback address: remembers every sender and what it sent, and can send
/// datagrams back to every sender it has seen.
class TinyRelay {
 public:
  explicit TinyRelay(int family) {
    fd_ = ::socket(family, SOCK_DGRAM, 0);
    if (family == AF_INET) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
      sockaddr_in6 a{};
      a.sin6_family = AF_INET6;
      a.sin6_addr = in6addr_loopback;
      ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~TinyRelay() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  int port() const { return port_; }

  /// Waits (real time) until at least `n` datagrams arrived; returns all received so far.
  std::vector<std::string> WaitFor(size_t n, std::chrono::milliseconds timeout = 3s) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, timeout, [&] { return received_.size() >= n; });
    return received_;
  }
  std::vector<std::string> Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

  /// Sends `bytes` to every sender seen so far.
  void SendToPeers(const std::string& bytes) {
    std::lock_guard lock(mutex_);
    for (auto& peer : peers_)
      ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&peer.addr), peer.len);
  }

 private:
  struct Peer {
    sockaddr_storage addr;
    socklen_t len;
  };
  void Run() {
    char buf[65536];
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      Peer from{};
      from.len = sizeof from.addr;
      ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from.addr), &from.len);
      if (n < 0) continue;
      std::lock_guard lock(mutex_);
      received_.emplace_back(buf, static_cast<size_t>(n));
      bool known = false;
      for (auto& peer : peers_) known |= peer.len == from.len && std::memcmp(&peer.addr, &from.addr, from.len) == 0;
      if (!known) peers_.push_back(from);
      cv_.notify_all();
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> received_;
  std::vector<Peer> peers_;
};

}  // namespace tbtest
