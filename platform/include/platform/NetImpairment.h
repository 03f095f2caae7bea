#pragma once
// A bad network on purpose, for testing: the client's own outgoing relay datagrams (and, when
// asked, its TCP packages) are held for a delay with jitter, and some are lost. It sits under the
// UDP socket and the TCP transport; nothing above the platform layer knows of it.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tb {

/// How bad the network is made; all zero: as it is.
struct NetImpairment {
  double delayMs = 0;      ///< every send is held this long
  double jitterMs = 0;     ///< plus or minus up to this much, evenly at random
  double lossPercent = 0;  ///< this share of the sends is lost
  bool tcp = false;        ///< the TCP transport too (else datagrams only)

  bool Any() const { return delayMs > 0 || jitterMs > 0 || lossPercent > 0; }
  /// For the whole process; sockets and transports made afterwards follow it.
  static void Set(const NetImpairment& settings);
  static NetImpairment Get();
};

/// Holds sends and passes each on to `sink` when it is due, on a thread of its own. Datagrams
/// may overtake each other and are lost for good; a stream keeps its order, and a "lost"
/// package is sent again a retransmission timeout later, as TCP would.
class DelayLine {
 public:
  using Sink = std::function<void(std::string bytes)>;
  enum class Mode { Datagrams, Stream };

  DelayLine(const NetImpairment& settings, Mode mode, Sink sink);
  /// Stops the thread; what is still held is dropped.
  ~DelayLine();
  DelayLine(const DelayLine&) = delete;
  DelayLine& operator=(const DelayLine&) = delete;

  /// Takes one send; from any thread.
  void Push(std::string bytes);
  /// Drops what is held and waits for a send being passed on (a stream that closed must not
  /// get its old bytes on a new one). Not from the sink.
  void Clear();
  /// True on a delay line's thread while it passes a send on, so the sink can tell a due send
  /// from a new one.
  static bool Passing();
  /// Sends taken, and of them lost (datagrams) or sent again (stream).
  std::uint64_t Taken() const;
  std::uint64_t Lost() const;

  /// Seconds a stream package waits again when it is "lost", at the least.
  static constexpr double kRetransmitSeconds = 0.2;

 private:
  using Clock = std::chrono::steady_clock;
  struct Held {
    Clock::time_point due;
    std::uint64_t order;
    std::string bytes;
  };
  /// Heap order: the later due (then the later taken) sinks.
  static bool Later(const Held& a, const Held& b);
  void Run();

  const NetImpairment _settings;
  const Mode _mode;
  const Sink _sink;
  mutable std::mutex _lock;
  std::mutex _passing;  // held by the thread while it passes a send on
  std::condition_variable _wake;
  std::vector<Held> _held;  // a heap, soonest first
  std::mt19937_64 _random;
  Clock::time_point _lastDue{};
  std::uint64_t _taken = 0, _lost = 0;
  bool _stop = false;
  std::thread _thread;  // last: started once the rest exists
};

namespace pomelo {
class Transport;
/// `transport` with its sends through a stream delay line when the settings ask for TCP too;
/// otherwise `transport` itself.
std::unique_ptr<Transport> Impaired(std::unique_ptr<Transport> transport);
}  // namespace pomelo

}  // namespace tb
