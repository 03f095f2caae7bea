#include "match/MatchTrace.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/Counters.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "platform/Json.h"
#include "platform/Pomelo.h"

namespace MatchTrace {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
std::unique_ptr<std::FILE, FileCloser> g_file;
std::function<double(double now)> g_snapshotRule;

long long WallMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// What every line starts with: the game clock, the wall clock, the kind and the frame's steps.
struct Stamp {
  double t = 0;
  long long w = WallMilliseconds();
  long long s = 0;
};

Stamp Now() {
  Stamp stamp;
  if (engine::World* world = engine::World::TryCurrent()) {
    stamp.t = std::round(world->time() * 1000) / 1000;
    stamp.s = world->frameStepCount();
  }
  return stamp;
}

tb::Json Line(std::string_view kind) {
  const Stamp stamp = Now();
  tb::Json line = tb::Json::object();
  line["t"] = stamp.t;
  line["w"] = stamp.w;
  line["k"] = kind;
  line["s"] = stamp.s;
  return line;
}

// Record lines ("tx", "rx") come hundreds a second: they wait in the buffer for Flush (or the
// next other line), which writes them a few times a second. Every other line is in the file at
// once, with everything before it, so a run that is killed keeps all but its last moment's
// records.
constexpr auto kBatchAge = std::chrono::milliseconds(250);
std::chrono::steady_clock::time_point g_lastWrite;

void WriteOut() {
  std::fflush(g_file.get());
  g_lastWrite = std::chrono::steady_clock::now();
}

// Relayed records are outside input: bytes that are not UTF-8 are replaced, never thrown on.
std::string Dump(const tb::Json& value) { return value.dump(-1, ' ', false, tb::Json::error_handler_t::replace); }

void Write(const tb::Json& line) {
  if (!g_file) return;
  std::fputs((Dump(line) + '\n').c_str(), g_file.get());
  WriteOut();
}

// A record line is put together from its values, without an object for the line: the same text
// the object of Line with "u" and "x" dumps to, at a fraction of the cost.
void WriteRecord(std::string_view kind, std::string_view uid, std::string_view record) {
  if (!g_file) return;
  const Stamp stamp = Now();
  const std::string line = "{\"t\":" + Dump(stamp.t) + ",\"w\":" + std::to_string(stamp.w) + ",\"k\":" + Dump(kind) +
                           ",\"s\":" + std::to_string(stamp.s) + ",\"u\":" + Dump(uid) + ",\"x\":" + Dump(record) + "}\n";
  std::fputs(line.c_str(), g_file.get());
}

// FNV-1a, 64 bits, as 16 hex digits.
std::string ShortHash(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  // Read as unsigned char so that bytes above 127 are not sign-extended before the xor.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

double Round2(float v) { return std::round(static_cast<double>(v) * 100) / 100; }

}  // namespace

bool Open(const std::string& path) {
  Close();
  g_file.reset(std::fopen(path.c_str(), "w"));
  if (!g_file) {
    engine::Log::Error("match trace: cannot write " + path);
    return false;
  }
  std::setvbuf(g_file.get(), nullptr, _IOFBF, 1 << 16);  // room for the batched records
  detail::on = true;
  tb::Json line = Line("trace");
  line["version"] = kVersion;
  Write(line);
  return true;
}

void Flush() {
  if (g_file && std::chrono::steady_clock::now() - g_lastWrite >= kBatchAge) WriteOut();
}

void Close() {
  detail::on = false;
  g_file.reset();
}

void Scene(const std::string& name) {
  tb::Json line = Line("scene");
  line["name"] = name;
  Write(line);
}

void Message(std::string_view kind, const tb::pomelo::Message& message) {
  tb::Json line = Line(kind);
  line["route"] = message.route;
  line["body"] = tb::ToJson(message.body);
  // The log-in's one-time password is a credential: the trace tells that it went by, not what it was.
  if (line["body"].is_object() && line["body"].contains("password")) line["body"]["password"] = "(hidden)";
  Write(line);
}

void Tx(std::string_view uid, std::string_view record) { WriteRecord("tx", uid, record); }

void Rx(const std::string& uid, const std::string& record) { WriteRecord("rx", uid, record); }

void Snap(const std::vector<CharSnap>& chars, const std::string& tiles, int items) {
  tb::Json line = Line("snap");
  tb::Json list = tb::Json::array();
  for (const CharSnap& c : chars) {
    list.push_back({{"u", c.u},
                    {"ctl", c.ctl},
                    {"p", {Round2(c.p.x), Round2(c.p.y), Round2(c.p.z)}},
                    {"state", c.state},
                    {"anim", c.anim},
                    {"gold", c.gold},
                    {"dead", c.dead},
                    {"ghost", c.ghost}});
  }
  line["chars"] = std::move(list);
  line["tiles"] = ShortHash(tiles);
  line["items"] = items;
  Write(line);
}

double UntilWallMultiple(double interval) {
  const long long step = std::max(1LL, std::llround(interval * 1000));
  return static_cast<double>(step - WallMilliseconds() % step) / 1000;
}

void End(const std::vector<std::pair<std::string, int>>& ranking) {
  tb::Json line = Line("end");
  tb::Json list = tb::Json::array();
  for (auto& [uid, gold] : ranking) list.push_back({{"u", uid}, {"gold", gold}});
  line["ranking"] = std::move(list);
  Write(line);
}

void Roster(const std::vector<RosterEntry>& chars) {
  tb::Json line = Line("roster");
  tb::Json list = tb::Json::array();
  for (const RosterEntry& c : chars)
    list.push_back({{"u", c.u}, {"role", c.role}, {"skin", c.skin}, {"name", c.name}, {"seat", c.seat}, {"ctl", c.ctl}});
  line["chars"] = std::move(list);
  Write(line);
}

void Replay(const std::string& trace, double at) {
  tb::Json line = Line("replay");
  line["trace"] = trace;
  line["at"] = std::round(at * 1000) / 1000;
  Write(line);
}

void Counters() {
  const engine::Counters& c = engine::Counters::Get();
  const double frame = c.AverageFrame().frame;
  tb::Json line = Line("counters");
  line["rtt"] = c.RoundTripAverage() < 0 ? -1 : std::round(c.RoundTripAverage() * 10000) / 10;  // milliseconds
  line["sent"] = c.Sent();
  line["received"] = c.Received();
  line["stale"] = c.Stale();
  line["late"] = c.Late();
  line["frameMs"] = std::round(frame * 10000) / 10;
  tb::Json remotes = tb::Json::array();
  for (const engine::Counters::Remote& r : c.Remotes())
    remotes.push_back({{"u", r.uid}, {"age", std::round(r.recordAge * 1000) / 1000}, {"dist", Round2(static_cast<float>(r.distance))}});
  line["remotes"] = std::move(remotes);
  Write(line);
}

double UntilNextSnapshot(double interval) {
  if (!g_snapshotRule) return UntilWallMultiple(interval);
  const double now = engine::Time::time();
  return g_snapshotRule(now) - now;
}

double NextSnapshot(double due, double interval) {
  const double now = engine::Time::time();
  if (g_snapshotRule) return g_snapshotRule(now);
  while (due <= now) due += interval;  // on the same half seconds, none made up
  return due;
}

void SetSnapshotRule(std::function<double(double now)> rule) { g_snapshotRule = std::move(rule); }

}  // namespace MatchTrace
