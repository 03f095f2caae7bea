#pragma once
// What a headless run tells its terminal about its matches: a short progress line every 10 s
// of a match (clock, own gold and place, players in play, frame rate, round trip, relay record
// counts) and one summary line when a match ends (place, gold, times taken out); after the
// given number of matches it ends the run.
// Added by the executable; the game knows nothing of it.
#include <ostream>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class Logic;

namespace tb::app {

class MatchReport : public engine::Component {
 public:
  /// Seconds of game clock between two progress lines.
  static constexpr double kProgressSeconds = 10;

  /// Where the lines go (standard output unless a test says otherwise); not owned.
  std::ostream* out = nullptr;
  /// Matches to play before the run ends; 0: no limit.
  int matches = 0;
  /// Whether to write progress lines (summaries are always written).
  bool progress = true;

  void Update() override;

 private:
  void Progress(int matchNumber, int fps) const;
  void Summary(int matchNumber) const;

  engine::Ref<Logic> _match;  ///< the match being reported
  int _played = 0;            ///< matches that have ended
  double _nextProgress = -1;  ///< game clock of the next progress line; -1 before the match starts
  int _framesAtLast = 0;      ///< frame count at the last progress line
  bool _ended = false;        ///< the current match's summary is written
};

}  // namespace tb::app
