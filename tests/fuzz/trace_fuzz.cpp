// Any text read as a match trace for a replay must not crash, and what the reader hands the
// replay must hold together: the match in time order, snapshots only of a started match, a stop
// only with a line number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "match/TracePlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TracePlayer::Script s = TracePlayer::Read(std::string(reinterpret_cast<const char*>(data), size));
  for (std::size_t i = 1; i < s.match.size(); ++i)
    if (s.match[i].t < s.match[i - 1].t) std::abort();
  if (!s.stop.empty() && s.stop.rfind("line ", 0) != 0) std::abort();
  if (!s.snaps.empty() && s.room.empty()) std::abort();  // snapshots count only after a start push
  return 0;
}
