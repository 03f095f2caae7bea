/*
 * Watches the running match once a frame and prints how it goes. Update notices a new Logic, waits
 * for the room to start the game, then has Progress write a line at each interval until the game
 * ends, when Summary writes the last one and the match counts as played. Both take gold and place
 * from OwnPlace. A match that vanishes before its end is reported as interrupted and leaves the
 * count as it was.
 */
#include "MatchReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "character/Person.h"
#include "engine/Application.h"
#include "engine/Counters.h"
#include "engine/World.h"
#include "match/Logic.h"
#include "match/hud/FightUI.h"
#include "room/Room.h"
#include "session/UserInfo.h"
#include "ui/RankingList.h"

namespace tb::app {

TB_REGISTER_COMPONENT(MatchReport)

namespace {

// The own place (1-based) by gold among the ranking list's entries, and the number of the
// match's participants: the seats it started with, whoever has left since.
std::pair<int, int> OwnPlace(int& gold) {
  const auto& entries = RankingList::Entries();
  const std::string& self = UserInfo::Instance().UID;
  gold = 0;
  for (const auto& e : entries)
    if (e.uid == self) gold = e.gold;
  // Only strictly richer players push the place down, so equals share the better one: with gold
  // 30, 20, 20 and 10, both players holding 20 get place 2.
  int place = 1;
  for (const auto& e : entries)
    if (e.uid != self && e.gold > gold) ++place;
  return {place, static_cast<int>(std::max(entries.size(), Logic::_posDic.size()))};
}

}  // namespace

void MatchReport::Update() {
  const bool done = matches > 0 && _played >= matches;
  // Holds in a later frame than the last summary, once the finished match's object is gone.
  // Without untilEndScreen the quit comes right after that summary.
  if (done && untilEndScreen && !_match) engine::Application::Quit();
  Logic* logic = Logic::Instance();
  if (!logic) {
    // The match went away before its end (the session was lost and logs in again).
    if (_inMatch && !_ended) (out ? *out : std::cout) << "match " << _played + 1 << " interrupted: it does not count" << std::endl;
    _inMatch = false;
    return;
  }
  _inMatch = true;
  // Another Logic means another match: the timers and _ended start over, or the new match would
  // get no summary.
  if (logic != _match.get()) {
    _match = logic;
    _nextProgress = -1;
    _startTime = -1;
    _ended = false;
  }
  const double now = engine::Time::time();
  Room* room = Room::Instance();
  if (!logic->IsGameEnd()) {
    if (!room || !room->_gameStart) return;
    // Runs once per match, in the first frame that finds the game started, so waiting before it
    // counts neither for the intervals nor for the average frame rate.
    if (_nextProgress < 0) {
      _nextProgress = now + kProgressSeconds;
      _framesAtLast = _framesAtStart = engine::Time::frameCount();
      _startTime = now;
    }
    if (progress && now >= _nextProgress) {
      const int frames = engine::Time::frameCount() - _framesAtLast;
      _framesAtLast = engine::Time::frameCount();
      Progress(_played + 1, static_cast<int>(frames / kProgressSeconds + 0.5));
      // Advanced from the due time and not from now, so the lines don't drift: due at 22, written
      // at 22.02, next due at 32.
      _nextProgress += kProgressSeconds;
    }
    return;
  }
  if (_ended) return;
  _ended = true;
  Summary(++_played);
  if (matches > 0 && _played >= matches && !untilEndScreen) engine::Application::Quit();
}

void MatchReport::Progress(int matchNumber, int fps) const {
  int gold = 0;
  auto [place, of] = OwnPlace(gold);
  int alive = 0, all = 0;
  if (Room* room = Room::Instance())
    for (const auto& [uid, info] : room->_personDic)
      if (const Person* p = info.script.get()) all += 1, alive += !p->DEAD();
  const FightUI* hud = FightUI::Instance();
  const int left = hud ? hud->_time : 0;
  const engine::Counters& counters = engine::Counters::Get();
  const double rtt = counters.RoundTripAverage();
  char line[256];
  std::snprintf(line, sizeof line,
                "match %d  %d:%02d left  gold %d  place %d/%d  in play %d/%d  %d fps  round trip %s  relay %llu out, "
                "%llu in, %llu stale, %llu late",
                matchNumber, left / 60, left % 60, gold, place, of, alive, all, fps,
                rtt < 0 ? "-" : (std::to_string(std::lround(rtt * 1000)) + " ms").c_str(),
                static_cast<unsigned long long>(counters.Sent()), static_cast<unsigned long long>(counters.Received()),
                static_cast<unsigned long long>(counters.Stale()), static_cast<unsigned long long>(counters.Late()));
  (out ? *out : std::cout) << line << std::endl;
}

void MatchReport::Summary(int matchNumber) const {
  int gold = 0;
  auto [place, of] = OwnPlace(gold);
  const Room* room = Room::Instance();
  const Person* self = room ? room->Self() : nullptr;
  const int out_ = self ? self->DROPNUM() + self->BOOMNUM() : 0;
  const double seconds = engine::Time::time() - _startTime;
  // A match that ended before its start was seen still has _startTime -1 and reports 0 fps.
  const double fps = _startTime >= 0 && seconds > 0 ? (engine::Time::frameCount() - _framesAtStart) / seconds : 0;
  char line[160];
  std::snprintf(line, sizeof line, "match %d over: place %d of %d, gold %d, taken out %d, %.1f fps", matchNumber, place, of,
                gold, out_, fps);
  (out ? *out : std::cout) << line << std::endl;
}

}  // namespace tb::app
