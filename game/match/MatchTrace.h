#pragma once
// The match trace: one JSON object per line in a file named on the command line, written by the
// session (requests, responses, pushes), the relay channel (records sent and drained) and the
// match controller (snapshots, the end ranking); the executable adds the scene loads. Every line
// has "t" (game clock, seconds, 3 decimals), "w" (wall clock, Unix milliseconds), "k" (kind) and
// "s" (the physics steps run by the update of the frame it was written in).
// Off by default: callers test On() first, so a run without a trace pays one branch per hook.
// Main thread only.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Math.h"

namespace tb::pomelo {
struct Message;
}

namespace MatchTrace {

namespace detail {
inline bool on = false;
}

/// One character in a snapshot.
struct CharSnap {
  std::string u;
  const char* ctl = "remote";  ///< "self", "ai" (a robot this client drives) or "remote"
  engine::Vector3 p{};
  int state = 0;  ///< animation state of the character's last control record
  int anim = 0;   ///< animation state the character plays
  int gold = 0;
  bool dead = false;
  bool ghost = false;
};

/// One participant as the match created its character: what a replay needs to create it again.
struct RosterEntry {
  std::string u;
  int role = 0, skin = 0, seat = 0;
  std::string name;
  const char* ctl = "remote";  ///< as in a snapshot
};

/// The version of the format written; the first line of a trace says it.
inline constexpr int kVersion = 1;

/// Whether a trace is being written.
inline bool On() { return detail::on; }
/// Starts writing to `path` (replacing it) with the line "trace" {"version"}; false with a log
/// line when it cannot be opened.
bool Open(const std::string& path);
/// Called once a frame: writes the buffered record lines ("tx", "rx") to the file when the last
/// write is a quarter of a second old. Every other line is written at once.
void Flush();
/// Flushes and closes the trace.
void Close();

/// "scene" {"name"}: a scene has loaded.
void Scene(const std::string& name);
/// "req", "res" or "push" {"route", "body"}: a request sent, a response or a push received.
void Message(std::string_view kind, const tb::pomelo::Message& message);
/// "tx" {"u", "x"}: a match record this client sent, under the uid it went out for.
void Tx(std::string_view uid, std::string_view record);
/// "rx" {"u", "x"}: a relayed record drained from the channel, under its sender.
void Rx(const std::string& uid, const std::string& record);
/// "snap" {"chars", "tiles", "items"}: `chars` as `CharSnap`; `tiles` is the text of every
/// tile's name, position (for a tile travelling along waypoints or dropping: that it is) and
/// active flag, as a short hash; `items` the number of live item objects.
void Snap(const std::vector<CharSnap>& chars, const std::string& tiles, int items);
/// Seconds from now to the wall clock's next whole multiple of `interval` seconds, so that
/// clients on one machine can take their snapshots at the same wall times.
double UntilWallMultiple(double interval);
/// "end" {"ranking": [{"u", "gold"}]}.
void End(const std::vector<std::pair<std::string, int>>& ranking);
/// "roster" {"chars": [{"u", "role", "skin", "name", "seat", "ctl"}]}: the characters a match created.
void Roster(const std::vector<RosterEntry>& chars);
/// "replay" {"trace", "at"}: this run replays `trace`; this line's "t" shows its time `at`.
void Replay(const std::string& trace, double at);
/// "counters" {"rtt" (milliseconds; -1 before the first answer), "sent", "received", "stale",
/// "late", "frameMs", "remotes": [{"u", "age", "dist"}]}: the run's counters so far, with each
/// remote character's last record age (seconds) and drawn distance from it.
void Counters();

/// Seconds from now to a match's first snapshot: by default the wall clock's next multiple of
/// `interval` (UntilWallMultiple).
double UntilNextSnapshot(double interval);
/// Game time of the snapshot after the one due at `due`, taken now: by default the first whole
/// number of `interval`s after `due` that is still to come.
double NextSnapshot(double due, double interval);
/// A replay's rule for both, so that its snapshots fall where the recorded ones did: the game
/// time of the first snapshot after `now`. Empty restores the default.
void SetSnapshotRule(std::function<double(double now)> rule);

}  // namespace MatchTrace
