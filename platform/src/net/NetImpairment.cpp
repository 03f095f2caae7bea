/*
 * Delays, jitters and loses sent bytes on purpose, so that a link behaves like a poor one. Push
 * works out a due time for the bytes and puts them in a heap; the line's own thread takes them out
 * in due order and hands them to the sink. The process-wide settings sit behind a lock, and
 * Impaired reads them once per transport, wrapping it in a stream line only when TCP impairment is
 * on.
 */
#include "platform/NetImpairment.h"

#include <algorithm>

#include "platform/Pomelo.h"

namespace tb {

namespace {

std::mutex g_settingsLock;
NetImpairment g_settings;
thread_local bool t_passing = false;

}  // namespace

void NetImpairment::Set(const NetImpairment& settings) {
  std::lock_guard lock(g_settingsLock);
  g_settings = settings;
}

NetImpairment NetImpairment::Get() {
  std::lock_guard lock(g_settingsLock);
  return g_settings;
}

DelayLine::DelayLine(const NetImpairment& settings, Mode mode, Sink sink)
    : _settings(settings), _mode(mode), _sink(std::move(sink)), _random(std::random_device{}()), _thread([this] { Run(); }) {}

DelayLine::~DelayLine() {
  {
    std::lock_guard lock(_lock);
    // Set under the lock so that Run cannot miss it between its check and its wait. Bytes still
    // held are not delivered.
    _stop = true;
  }
  _wake.notify_all();
  _thread.join();
}

bool DelayLine::Passing() { return t_passing; }

std::uint64_t DelayLine::Taken() const {
  std::lock_guard lock(_lock);
  return _taken;
}

std::uint64_t DelayLine::Lost() const {
  std::lock_guard lock(_lock);
  return _lost;
}

// The standard heap keeps its greatest element in front, so comparing by "later" puts the earliest
// due there. Equal times leave in push order.
bool DelayLine::Later(const Held& a, const Held& b) { return a.due != b.due ? a.due > b.due : a.order > b.order; }

void DelayLine::Push(std::string bytes) {
  {
    std::lock_guard lock(_lock);
    ++_taken;
    std::uniform_real_distribution<double> unit(0, 1);
    const bool lost = unit(_random) * 100 < _settings.lossPercent;
    // The draw becomes a factor from -1 to 1: delay 100 with jitter 20 gives 80 to 120 ms.
    double ms = _settings.delayMs + (unit(_random) * 2 - 1) * _settings.jitterMs;
    if (lost) {
      ++_lost;
      if (_mode == Mode::Datagrams) return;
      // A stream loses nothing, so a loss shows as the wait for a resend.
      ms += std::max(kRetransmitSeconds * 1000, 2 * _settings.delayMs);
    }
    // Jitter larger than the delay can make the sum negative; it then counts as no delay.
    Clock::time_point due = Clock::now() + std::chrono::microseconds(static_cast<long long>(std::max(0.0, ms) * 1000));
    // A stream is a stream: nothing overtakes what was sent before it.
    if (_mode == Mode::Stream) due = std::max(due, _lastDue);
    _lastDue = due;
    _held.push_back({due, _taken, std::move(bytes)});
    std::push_heap(_held.begin(), _held.end(), Later);
  }
  _wake.notify_all();
}

void DelayLine::Clear() {
  {
    std::lock_guard lock(_lock);
    _held.clear();
    _lastDue = {};
  }
  // And a send being passed on right now has arrived before this returns.
  std::lock_guard passing(_passing);
}

void DelayLine::Run() {
  std::unique_lock lock(_lock);
  while (!_stop) {
    if (_held.empty()) {
      _wake.wait(lock);
      continue;
    }
    // A copy: the wait lets other threads in, and their sends may move the heap.
    if (const Clock::time_point due = _held.front().due; Clock::now() < due) {
      _wake.wait_until(lock, due);
      continue;
    }
    std::pop_heap(_held.begin(), _held.end(), Later);
    std::string bytes = std::move(_held.back().bytes);
    _held.pop_back();
    // Taken before _lock is let go, so Clear cannot slip in between the pop and the sink call and
    // return too early.
    std::lock_guard passing(_passing);
    lock.unlock();
    t_passing = true;
    _sink(std::move(bytes));
    t_passing = false;
    lock.lock();
  }
}

}  // namespace tb

namespace tb::pomelo {

namespace {

/// A transport whose sends go through a stream delay line on their way to the real one.
class ImpairedTransport final : public Transport {
 public:
  ImpairedTransport(std::unique_ptr<Transport> inner, const NetImpairment& settings)
      : _inner(std::move(inner)),
        _line(settings, DelayLine::Mode::Stream, [this](std::string bytes) { _inner->Send(std::move(bytes)); }) {}

  void Open(const std::string& host, std::uint16_t port, Events events) override {
    // Bytes still held for the old connection must not reach the new one.
    _line.Clear();
    _inner->Open(host, port, std::move(events));
  }
  void Send(std::string bytes) override { _line.Push(std::move(bytes)); }
  void Close() override {
    _line.Clear();
    _inner->Close();
  }
  Clock::time_point Now() const override { return _inner->Now(); }

 private:
  std::unique_ptr<Transport> _inner;
  DelayLine _line;  // after the transport it feeds: stopped first
};

}  // namespace

std::unique_ptr<Transport> Impaired(std::unique_ptr<Transport> transport) {
  const NetImpairment settings = NetImpairment::Get();
  if (!settings.tcp || !settings.Any()) return transport;
  return std::make_unique<ImpairedTransport>(std::move(transport), settings);
}

}  // namespace tb::pomelo
