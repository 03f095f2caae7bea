#pragma once
// The running client's figures in one place: frame times, the round trip to the server and the
// relay's record counts. The engine, the session, the relay channel and the match report here;
// the diagnostics overlay, the headless progress line and the match trace read it. Nothing
// else keeps its own tallies. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Counters {
 public:
  /// Seconds of real time a frame spent in each part.
  struct FrameSplit {
    double physics = 0;  ///< fixed steps: every FixedUpdate and the physics step
    double update = 0;   ///< Update, routines and LateUpdate
    double draw = 0;     ///< the renderer (0 headless)
    double frame = 0;    ///< the whole frame, the wait for the frame rate excluded
  };

  /// One remote character as last drawn.
  struct Remote {
    std::string uid;
    double recordAge = -1;  ///< seconds of game clock since its last control record; -1: none yet
    double distance = 0;    ///< units between where it is drawn and where its last record put it
  };

  /// The counters of the run; lives for the whole program.
  static Counters& Get();

  /// The engine: one frame's split.
  void AddFrame(const FrameSplit& split);
  /// The session: a request answered `seconds` of real time after it was sent.
  void AddRoundTrip(double seconds);
  void AddSent() { ++_sent; }
  void AddReceived() { ++_received; }
  /// A control record not newer than the last one taken from its sender.
  void AddStale() { ++_stale; }
  /// Records drained while the match takes none (before its characters exist or after its end).
  void AddLate(std::uint64_t records) { _late += records; }
  /// The match: the remote characters as drawn this frame (replaces the previous list).
  void SetRemotes(std::vector<Remote> remotes) { _remotes = std::move(remotes); }

  /// The frame's split averaged over the last second or so.
  const FrameSplit& AverageFrame() const { return _average; }
  /// Seconds of the last round trip, -1 before the first answer; and the average of the last ten.
  double RoundTrip() const { return _roundTrip; }
  double RoundTripAverage() const { return _roundTripAverage; }
  std::uint64_t Sent() const { return _sent; }
  std::uint64_t Received() const { return _received; }
  std::uint64_t Stale() const { return _stale; }
  std::uint64_t Late() const { return _late; }
  const std::vector<Remote>& Remotes() const { return _remotes; }

 private:
  FrameSplit _average;
  double _roundTrip = -1, _roundTripAverage = -1;
  std::uint64_t _sent = 0, _received = 0, _stale = 0, _late = 0;
  std::vector<Remote> _remotes;
};

}  // namespace engine
