#pragma once
// What a headless run tells its terminal about its matches: a short progress line every 10 s
// of a match (clock, own gold and place, players in play, frame rate, round trip, relay record
// counts) and one summary line when a match ends (place, gold, times taken out, frame rate over
// the match); after the given number of matches it ends the run.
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
  /// Whether the run, once its matches are played, waits for the last end screen to have been
  /// shown in full (the match's scene has gone) before it ends: a window shows it.
  bool untilEndScreen = false;

  void Update() override;

 private:
  void Progress(int matchNumber, int fps) const;
  void Summary(int matchNumber) const;

  engine::Ref<Logic> _match;  ///< the match being reported
  int _played = 0;            ///< matches that have ended
  double _nextProgress = -1;  ///< game clock of the next progress line; -1 before the match starts
  int _framesAtLast = 0;      ///< frame count at the last progress line
  int _framesAtStart = 0;     ///< frame count when the match started
  double _startTime = -1;     ///< game clock when the match started; -1 before
  bool _ended = false;        ///< the current match's summary is written
  bool _inMatch = false;      ///< a match scene was seen in the last frame
};

}  // namespace tb::app
