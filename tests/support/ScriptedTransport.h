#pragma once
// A hand-driven Pomelo transport for unit tests and fuzzing.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>

#include "platform/Pomelo.h"

namespace tb::pomelo {

/// A transport driven by hand for unit tests: it records what the client sends and lets the test
/// play the server's side on the test thread, with a clock that moves only when told.
class ScriptedTransport final : public Transport {
public:
  void Open(const std::string& host, std::uint16_t port, Events events) override;
  void Send(std::string bytes) override;
  void Close() override;
  Clock::time_point Now() const override;

  /// Test side: the stream comes up.
  void AcceptConnection();
  /// Test side: delivers bytes as one read.
  void Deliver(std::string_view bytes);
  /// Test side: the peer closes (or the connect fails) with `reason`.
  void PeerClose(const std::string& reason);
  /// Test side: moves the clock by `step`, ticking once per `tickEvery` on the way.
  void Advance(std::chrono::milliseconds step, std::chrono::milliseconds tickEvery = std::chrono::milliseconds(10));

  /// Bytes sent since the last TakeSent, concatenated.
  std::string TakeSent();
  bool IsOpen() const { return open_; }
  const std::string& Host() const { return host_; }
  std::uint16_t Port() const { return port_; }
  int OpenCount() const { return opens_; }

private:
  mutable std::mutex mutex_;
  Events events_;
  bool open_ = false;
  std::string host_;
  std::uint16_t port_ = 0;
  int opens_ = 0;
  std::string sent_;
  Clock::time_point now_ = Clock::time_point{} + std::chrono::hours(1);
};

inline void ScriptedTransport::Open(const std::string& host, std::uint16_t port, Events events) {
  std::lock_guard lock(mutex_);
  events_ = std::move(events);
  open_ = true;
  host_ = host;
  port_ = port;
  ++opens_;
}

inline void ScriptedTransport::Send(std::string bytes) {
  std::lock_guard lock(mutex_);
  if (open_) sent_ += bytes;
}

inline void ScriptedTransport::Close() {
  std::lock_guard lock(mutex_);
  open_ = false;
  events_ = {};
}

inline Transport::Clock::time_point ScriptedTransport::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

// Events are called without our lock: the client sends from inside them.
inline void ScriptedTransport::AcceptConnection() {
  std::function<void()> f;
  {
    std::lock_guard lock(mutex_);
    if (open_) f = events_.connected;
  }
  if (f) f();
}

inline void ScriptedTransport::Deliver(std::string_view bytes) {
  std::function<void(std::string_view)> f;
  {
    std::lock_guard lock(mutex_);
    if (open_) f = events_.received;
  }
  if (f) f(bytes);
}

inline void ScriptedTransport::PeerClose(const std::string& reason) {
  std::function<void(const std::string&)> f;
  {
    std::lock_guard lock(mutex_);
    if (open_) f = events_.closed;
    open_ = false;
    events_ = {};
  }
  if (f) f(reason);
}

inline void ScriptedTransport::Advance(std::chrono::milliseconds step, std::chrono::milliseconds tickEvery) {
  if (tickEvery <= std::chrono::milliseconds::zero()) tickEvery = step;
  auto left = step;
  while (left > std::chrono::milliseconds::zero()) {
    const auto d = std::min(left, tickEvery);
    std::function<void()> f;
    {
      std::lock_guard lock(mutex_);
      now_ += d;
      if (open_) f = events_.tick;
    }
    left -= d;
    if (f) f();
  }
}

inline std::string ScriptedTransport::TakeSent() {
  std::lock_guard lock(mutex_);
  std::string out;
  out.swap(sent_);
  return out;
}

}  // namespace tb::pomelo
