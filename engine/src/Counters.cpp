#include "engine/Counters.h"

namespace engine {

namespace {
// Weight of the newest sample in the running averages: about a second of frames, ten answers.
constexpr double kFrameWeight = 1.0 / 45, kRoundTripWeight = 1.0 / 10;

double Blend(double average, double sample, double weight) { return average + (sample - average) * weight; }
}  // namespace

Counters& Counters::Get() {
  static Counters counters;
  return counters;
}

void Counters::AddFrame(const FrameSplit& split) {
  _average.physics = Blend(_average.physics, split.physics, kFrameWeight);
  _average.update = Blend(_average.update, split.update, kFrameWeight);
  _average.draw = Blend(_average.draw, split.draw, kFrameWeight);
  _average.frame = Blend(_average.frame, split.frame, kFrameWeight);
}

void Counters::AddRoundTrip(double seconds) {
  _roundTrip = seconds;
  _roundTripAverage = _roundTripAverage < 0 ? seconds : Blend(_roundTripAverage, seconds, kRoundTripWeight);
}

}  // namespace engine
