#pragma once
// Frame pacing of the real clock: frames are due at fixed deadlines one frame length apart, so
// a late wake-up shortens the next wait instead of pushing every later frame back. A backlog
// longer than the stall limit is dropped (the deadlines start again from the late frame), the
// same rule that keeps a stall from running hundreds of catch-up steps. The deadlines are whole
// multiples of the frame length on the real clock (whose origin every process on the machine
// shares), so clients side by side wake together: a core that runs many of them wakes once a
// frame for all, not once for each.
#include <algorithm>
#include <cmath>

namespace engine {

class FramePacer {
 public:
  /// Longest frame the game clock sees, in seconds; a longer stall is not caught up.
  static constexpr double kStallLimit = 1.0 / 3.0;

  /// Real time (seconds) the next frame is due; at or before `now` when it is due already.
  double WakeTime(double now) {
    if (due_ < 0) due_ = now;
    return due_;
  }

  /// Starts the frame that woke at `now`; returns its length in seconds of the game clock.
  double Begin(double now, double frameLength) {
    if (last_ < 0) last_ = now - frameLength;
    double length = std::min(now - last_, kStallLimit);
    last_ = now;
    // A late frame keeps its deadline, so the next one comes sooner; an early one (the rate just
    // got faster) counts from now.
    const bool kept = due_ >= 0 && frameLength == length_;
    due_ = std::min(due_ < 0 ? now : due_, now) + frameLength;
    if (due_ < now - kStallLimit) {
      due_ = now + frameLength;
    } else if (kept) {
      // Onto the nearest multiple: after the first frame, a stall or a new rate, one frame is up
      // to half a frame shorter or longer, and from then on the deadlines stay there.
      due_ = std::round(due_ / frameLength) * frameLength;
    }
    length_ = frameLength;
    return length;
  }

 private:
  double due_ = -1;   // real time the next frame is due
  double last_ = -1;  // real time the last frame began
  double length_ = 0;  // the frame length of the last frame
};

}  // namespace engine
