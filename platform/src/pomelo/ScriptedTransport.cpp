// A hand-driven transport: the test plays the server on its own thread.
#include "platform/Pomelo.h"

namespace tb::pomelo {

// Reopening swaps in the new callbacks but leaves sent_ and now_ alone, so bytes not yet taken
// survive it.
void ScriptedTransport::Open(const std::string& host, std::uint16_t port, Events events) {
  std::lock_guard lock(mutex_);
  events_ = std::move(events);
  open_ = true;
  host_ = host;
  port_ = port;
  ++opens_;
}

void ScriptedTransport::Send(std::string bytes) {
  std::lock_guard lock(mutex_);
  // Bytes sent while closed are dropped without a sign to the caller.
  if (open_) sent_ += bytes;
}

void ScriptedTransport::Close() {
  std::lock_guard lock(mutex_);
  open_ = false;
  events_ = {};
}

Transport::Clock::time_point ScriptedTransport::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

// Events are called without our lock: the client sends from inside them.
void ScriptedTransport::AcceptConnection() {
  std::function<void()> f;
  {
    std::lock_guard lock(mutex_);
    if (open_) f = events_.connected;
  }
  if (f) f();
}

void ScriptedTransport::Deliver(std::string_view bytes) {
  std::function<void(std::string_view)> f;
  {
    std::lock_guard lock(mutex_);
    if (open_) f = events_.received;
  }
  if (f) f(bytes);
}

void ScriptedTransport::PeerClose(const std::string& reason) {
  std::function<void(const std::string&)> f;
  {
    std::lock_guard lock(mutex_);
    // Copy the callback before events_ is cleared, and close before calling it, so a handler that
    // calls Open again is not undone afterwards.
    if (open_) f = events_.closed;
    open_ = false;
    events_ = {};
  }
  if (f) f(reason);
}

void ScriptedTransport::Advance(std::chrono::milliseconds step, std::chrono::milliseconds tickEvery) {
  // A zero or negative interval means a single tick for the whole step.
  if (tickEvery <= std::chrono::milliseconds::zero()) tickEvery = step;
  auto left = step;
  while (left > std::chrono::milliseconds::zero()) {
    // The last slice may be shorter: 50 ms with a tick every 20 ms runs as 20, 20 and 10, with a
    // tick after each.
    const auto d = std::min(left, tickEvery);
    std::function<void()> f;
    {
      std::lock_guard lock(mutex_);
      now_ += d;
      // Checked again for each slice, so a Close from inside a tick ends the ticks while the clock
      // still runs the full step.
      if (open_) f = events_.tick;
    }
    left -= d;
    if (f) f();
  }
}

std::string ScriptedTransport::TakeSent() {
  std::lock_guard lock(mutex_);
  std::string out;
  out.swap(sent_);
  return out;
}

}  // namespace tb::pomelo
