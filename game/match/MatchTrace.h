#pragma once
// The match trace: one JSON object per line in a file named on the command line, written by the
// session (requests, responses, pushes), the relay channel (records sent and drained) and the
// match controller (snapshots, the end ranking); the executable adds the scene loads. Every line
// has "t" (game clock, seconds, 3 decimals), "w" (wall clock, Unix milliseconds) and "k" (kind).
// Off by default: callers test On() first, so a run without a trace pays one branch per hook.
// Main thread only.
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

/// Whether a trace is being written.
inline bool On() { return detail::on; }
/// Starts writing to `path` (replacing it); false with a log line when it cannot be opened.
bool Open(const std::string& path);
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

}  // namespace MatchTrace
