#include "match/TracePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "analytics/TalkingDataC.h"
#include "character/Person.h"
#include "engine/Animator.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "fx/ActiveLook.h"
#include "match/Logic.h"
#include "match/MatchTrace.h"
#include "platform/Json.h"
#include "platform/Pomelo.h"
#include "resources/Load.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"
#include "session/MessageBody.h"
#include "session/RelayEnvelope.h"
#include "session/UDPCom.h"
#include "session/UserInfo.h"

using tb::Json;

TB_REGISTER_COMPONENT(TracePlayer)

namespace {

constexpr const char* kStartRoute = "onGameStart";
constexpr const char* kEndRoute = "onGameEnd";
constexpr const char* kJoinRoute = "room.roomHandler.roomAddPlayer";
/// Route of the pseudo-event that carries the trace's roster.
constexpr const char* kRosterRoute = "(roster)";
/// Recorded and replayed physics steps fall together once the offset is a whole number of
/// steps; the trace's 3 decimals need a little slack.
constexpr double kSlack = 0.005;
/// The replay holds before the recorded return to the lobby, with the end screen still up.
constexpr double kBeforeLobby = 0.5;
/// A replayed frame ends this far inside the step its recorded frame ended in, so that it runs
/// the same steps whatever the 3 decimals of the recorded time rounded across.
constexpr double kInStep = 1e-4;
/// A replayed snapshot is due this much before the end of the frame it stands for.
constexpr double kSnapEarly = 1e-6;

/// A transport that never connects: a replay talks to no server, and its requests wait forever.
class OfflineTransport final : public tb::pomelo::Transport {
 public:
  void Open(const std::string&, std::uint16_t, Events) override {}
  void Send(std::string) override {}
  void Close() override {}
  Clock::time_point Now() const override { return Clock::now(); }
};

/// Puts each player of `list` in the room; `uid`, `role`, `skin` name the members, and `seats`
/// says the entries carry their "seat" too.
void AddPlayers(Room& room, const Json& list, const char* uid, const char* role, const char* skin, bool seats) {
  if (!list.is_array()) return;
  for (const Json& p : list) {
    auto roleId = MessageBody::IntOf(p, role);
    auto skinId = MessageBody::IntOf(p, skin);
    if (!MessageBody::Has(p, uid) || !roleId || !skinId) continue;
    const std::string u = MessageBody::TextOf(p[uid]);
    room.AddPlayer(u, *roleId, *skinId, MessageBody::Has(p, "name") ? MessageBody::TextOf(p["name"]) : u, false);
    if (auto seat = MessageBody::IntOf(p, "seat"); seat && seats) Logic::AddPos(u, *seat);
  }
}

/// Hands a recorded push to the session's push dispatch.
void Dispatch(const std::string& route, const std::string& text) {
  ConnectionCenter* center = ConnectionCenter::Instance();
  if (!center) return;
  tb::JsonDocument body = tb::JsonDocument::Parse(text);
  center->DispatchPush(tb::pomelo::Message{route, body.is_object() ? std::move(body) : tb::JsonDocument::Parse("{}"), text});
}

std::string LineNote(size_t line, const std::string& why) { return "line " + std::to_string(line) + ": " + why; }

}  // namespace

// ------------------------------------------------------------------------------ reading

TracePlayer::Script TracePlayer::Read(const std::string& text) {
  Script s;
  std::istringstream in(text);
  std::string line;
  size_t number = 0;
  bool started = false, ended = false;
  double endAt = -1;
  std::map<long long, double> frames;             // steps -> the latest line's time
  std::vector<std::pair<double, long long>> snaps;  // time, steps
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    const Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      s.stop = LineNote(number, "not a JSON object (cut off or malformed)");
      break;
    }
    const auto t = j.find("t");
    const auto k = j.find("k");
    if (t == j.end() || !t->is_number() || k == j.end() || !k->is_string()) {
      s.stop = LineNote(number, "no game time \"t\" or kind \"k\"");
      break;
    }
    const double at = t->get<double>();
    const std::string kind = k->get<std::string>();
    long long steps = -1;  // traces written before frames were counted have none
    if (const auto st = j.find("s"); st != j.end()) {
      if (!st->is_number_integer() || st->get<long long>() < 0) {
        s.stop = LineNote(number, "a step count \"s\" that is not a whole number");
        break;
      }
      steps = st->get<long long>();
    }
    if (started && steps >= 0) {
      auto [frame, added] = frames.try_emplace(steps, at);
      if (!added) frame->second = std::max(frame->second, at);
    }
    if (kind == "trace") {
      const auto v = j.find("version");
      if (v == j.end() || !v->is_number_integer() || v->get<int>() != MatchTrace::kVersion)
        s.version = "version " + (v == j.end() ? std::string("(none)") : v->dump()) + ", this client writes " +
                    std::to_string(MatchTrace::kVersion);
      continue;
    }
    if (number == 1) s.version = "no version line (written before traces had one)";
    if (kind == "req" || kind == "res" || kind == "push") {
      const auto route = j.find("route");
      const auto body = j.find("body");
      if (route == j.end() || !route->is_string() || body == j.end()) {
        s.stop = LineNote(number, "a \"" + kind + "\" without \"route\" or \"body\"");
        break;
      }
      const std::string r = route->get<std::string>();
      if (kind == "req") {
        if (started && s.anchor < 0 && r == "room.roomHandler.loadOver") {
          s.anchor = at;
          s.anchorSteps = steps;
        }
        continue;
      }
      Event e{Event::Kind::Push, at, steps, r, "", body->dump(), false};
      if (!started) {
        if (kind == "res" && r == "city.cityHandler.getPlayerInfo" && body->is_object() && body->contains("uid"))
          s.self = MessageBody::TextOf((*body)["uid"]);
        if (kind == "push" || r == kJoinRoute) s.room.push_back(std::move(e));
        started = kind == "push" && r == kStartRoute;
        continue;
      }
      if (kind == "push") {
        if (r == kEndRoute && !ended) {
          ended = true;
          endAt = at;
        }
        s.match.push_back(std::move(e));
      }
    } else if (kind == "tx" || kind == "rx") {
      const auto u = j.find("u");
      const auto x = j.find("x");
      if (u == j.end() || !u->is_string() || x == j.end() || !x->is_string()) {
        s.stop = LineNote(number, "a \"" + kind + "\" without \"u\" or \"x\"");
        break;
      }
      if (started)
        s.match.push_back({Event::Kind::Record, at, steps, "", u->get<std::string>(), x->get<std::string>(), kind == "rx"});
    } else if (kind == "roster") {
      const auto chars = j.find("chars");
      if (chars == j.end() || !chars->is_array()) {
        s.stop = LineNote(number, "a \"roster\" without \"chars\"");
        break;
      }
      if (!started) continue;
      if (s.anchor < 0) {
        s.anchor = at;
        s.anchorSteps = steps;
      }
      for (const Json& c : *chars)
        if (MessageBody::Has(c, "ctl") && c["ctl"] == "self" && MessageBody::Has(c, "u")) s.self = MessageBody::TextOf(c["u"]);
      s.room.push_back({Event::Kind::Push, at, steps, kRosterRoute, "", chars->dump(), false});
    } else if (kind == "snap") {
      if (started && !ended) snaps.emplace_back(at, steps);
    } else if (kind == "scene") {
      // One match is replayed: the trace's way back to the lobby ends it.
      if (ended) {
        s.over = std::max(endAt, at - kBeforeLobby);
        break;
      }
    }
    // Kinds this client does not know are skipped: newer traces may add some.
  }
  // Lines are written as things happen, a record sent in a physics step a little before the
  // frame's time: in time order for playing.
  std::stable_sort(s.match.begin(), s.match.end(), [](const Event& a, const Event& b) { return a.t < b.t; });
  // A frame's clock is its last line's (the lines of its steps carry the steps' times), kept
  // inside the step the frame ended in.
  const double step = engine::World::kFixedStep;
  for (const auto& [steps, at] : frames) {
    const double first = static_cast<double>(steps) * step;
    s.frames.push_back({steps, std::clamp(at, first + kInStep, first + step - kInStep)});
  }
  // A snapshot is taken at its frame's clock.
  for (const auto& [at, steps] : snaps) {
    const auto frame = std::lower_bound(s.frames.begin(), s.frames.end(), steps,
                                        [](const Frame& f, long long n) { return f.steps < n; });
    s.snaps.push_back(frame != s.frames.end() && frame->steps == steps ? frame->t : at);
  }
  return s;
}

// ------------------------------------------------------------------------------ lifecycle

void TracePlayer::Awake() { engine::DontDestroyOnLoad(gameObject()); }

void TracePlayer::OnDestroy() {
  Logic::_spectating = false;
  TalkingDataC::_quiet = false;
  MatchTrace::SetSnapshotRule(nullptr);
  ConnectionCenter::SetClientFactory(nullptr);
}

bool TracePlayer::Open(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::Log::Error("replay: cannot read " + path);
    return false;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  _script = Read(text);
  _path = path;
  if (!_script.version.empty()) engine::Log::Warning("replay: trace " + _script.version + "; replaying as far as it reads");
  if (_script.anchor < 0) {
    engine::Log::Error("replay: " + path + " holds no match to replay" +
                       (_script.stop.empty() ? std::string() : " (stopped at " + _script.stop + ")"));
    return false;
  }
  _pushes.clear();
  _records.clear();
  for (size_t i = 0; i < _script.match.size(); ++i)
    (_script.match[i].kind == Event::Kind::Push ? _pushes : _records).push_back(i);
  std::stable_sort(_records.begin(), _records.end(),
                   [this](size_t a, size_t b) { return Due(_script.match[a]) < Due(_script.match[b]); });
  _follow = _script.self;
  engine::Log::Info("replay: " + path + ", " + std::to_string(_script.match.size()) + " events, as " + _script.self);
  // The replay talks to no server; the log-in scene's session waits for one forever.
  ConnectionCenter::SetClientFactory(
      [] { return std::make_unique<tb::pomelo::Client>(std::make_unique<OfflineTransport>()); });
  Logic::_spectating = true;
  TalkingDataC::_quiet = true;  // a replay is no session of the player's
  UserInfo::Instance().UID.clear();
  // The replay's own snapshots fall where the recorded ones did.
  engine::Ref<TracePlayer> self(this);
  MatchTrace::SetSnapshotRule([self](double now) {
    TracePlayer* p = self.get();
    if (!p) return now + Logic::kSnapInterval;
    if (p->_phase == Phase::Loading) p->Anchor();
    for (double s : p->_script.snaps)
      if (s - p->_offset > now + kInStep) return s - p->_offset - kSnapEarly;
    return now + Logic::kSnapInterval;
  });
  return true;
}

void TracePlayer::Restart() {
  _phase = Phase::Room;
  _nextPush = _nextRecord = _nextFrame = 0;
  UDPCom::_queueUDP().Clear();
  Logic::_infoDic.clear();
  engine::SceneManager::LoadScene("Login");
}

// ------------------------------------------------------------------------------ playing

double TracePlayer::EndTime() const {
  if (_script.over >= 0) return _script.over;
  return _script.match.empty() ? _script.anchor : _script.match.back().t;
}

double TracePlayer::TraceTime() const {
  if (_phase != Phase::Playing && _phase != Phase::Over) return _script.anchor < 0 ? 0 : _script.anchor;
  return engine::Time::time() + _offset;
}

void TracePlayer::MakeRoom() {
  ConnectionCenter* center = ConnectionCenter::Instance();
  Room* room = Room::Instance();
  // In the order the client saw them: the join's answer, the room's pushes, the start push; the
  // roster last, with the skins the match's characters wore.
  for (const Event& e : _script.room) {
    if (e.route == kJoinRoute || e.route == kRosterRoute) {
      const Json body = Json::parse(e.text, nullptr, false);
      if (e.route == kRosterRoute) AddPlayers(*room, body, "u", "role", "skin", true);
      else if (body.is_object()) AddPlayers(*room, body.value("playerList", Json()), "uid", "roleId", "skinId", false);
    } else {
      Dispatch(e.route, e.text);
    }
  }
  // The log-in screen goes, as it does once a log-in is done.
  if (center->_loginHide) engine::Destroy(center->_loginHide->gameObject());
  Load::LOADNAME("FightScene");
  engine::SceneManager::LoadScene("Loading");
  _phase = Phase::Loading;
}

void TracePlayer::Anchor() {
  // The recorded creation of the characters is now, to a whole physics step (the recorded
  // frame's, when the trace has it), so the recorded records reach the relay channel in the
  // same steps as they did.
  const double step = engine::World::kFixedStep;
  _offsetSteps = _script.anchorSteps >= 0 ? _script.anchorSteps - engine::World::Current().frameStepCount()
                                          : std::llround((_script.anchor - engine::Time::time()) / step);
  _offset = static_cast<double>(_offsetSteps) * step;
  _phase = Phase::Playing;
  // The HUD's item buttons are the recorded player's, as they were.
  if (Room* room = Room::Instance())
    if (Person* recorded = room->GetPerson(_script.self)) recorded->_hudItems = true;
  if (MatchTrace::On()) MatchTrace::Replay(_path, TraceTime());
}

void TracePlayer::Feed(double until, Event::Kind kind) {
  const bool records = kind == Event::Kind::Record;
  const std::vector<size_t>& order = records ? _records : _pushes;
  size_t& next = records ? _nextRecord : _nextPush;
  for (; next < order.size(); ++next) {
    const Event& e = _script.match[order[next]];
    const bool due = records ? Due(e) <= until + kSlack : e.steps >= 0 ? e.steps <= Steps() : e.t <= until + kSlack;
    if (!due) break;
    if (records) {
      const std::string datagram = RelayEnvelope::Build(e.uid, Room::_roomId, e.text);
      UDPCom::_queueUDP().Push(std::vector<std::uint8_t>(datagram.begin(), datagram.end()));
      continue;
    }
    Dispatch(e.route, e.text);
  }
}

long long TracePlayer::Steps() const { return engine::World::Current().frameStepCount() + _offsetSteps; }

double TracePlayer::UntilNextFrame() {
  const double now = engine::Time::time();
  // A push of the steps run already (a recorded frame after the one the characters were made
  // in, before its next step) gets a frame that runs no step.
  if (_nextPush < _pushes.size())
    if (const Event& e = _script.match[_pushes[_nextPush]]; e.steps >= 0 && e.steps <= Steps()) {
      const double untilStep = static_cast<double>(Steps() + 1 - _offsetSteps) * engine::World::kFixedStep - now;
      return untilStep > 2 * kInStep ? untilStep - kInStep : -1;
    }
  const std::vector<Frame>& frames = _script.frames;
  while (_nextFrame < frames.size() && frames[_nextFrame].t - _offset <= now + kInStep / 2) ++_nextFrame;
  if (_nextFrame == frames.size()) return -1;
  return frames[_nextFrame].t - _offset - now;
}

double TracePlayer::Due(const Event& e) {
  return e.received && e.steps >= 0 ? static_cast<double>(e.steps) * engine::World::kFixedStep : e.t;
}

void TracePlayer::FixedUpdate() {
  if (_phase == Phase::Playing) Feed(TraceTime(), Event::Kind::Record);
}

void TracePlayer::Update() {
  switch (_phase) {
    case Phase::Room: {
      // The log-in scene's session is up and the room of a replay before has gone: a room of
      // our own, as joining one makes it. Once it has started (its push routes registered),
      // the recorded room is made in it.
      ConnectionCenter* center = ConnectionCenter::Instance();
      Room* room = Room::Instance();
      if (!center || engine::SceneManager::GetActiveSceneName() != "Login") break;
      if (!room) {
        engine::GameObject::Create("Room", center->transform())->AddComponent<Room>();
        break;
      }
      if (room->transform()->parent() == center->transform() && center->_serverPushActionDic.count(kStartRoute))
        MakeRoom();
      break;
    }
    case Phase::Loading:
      if (Logic* logic = Logic::Instance(); logic && logic->_gameReady) Anchor();
      break;
    case Phase::Playing: {
      Feed(TraceTime(), Event::Kind::Push);
      Follow();
      if (TraceTime() >= EndTime() || !Logic::Instance()) {
        _phase = Phase::Over;
        engine::Log::Info(_script.stop.empty() ? "replay: over" : "replay: stopped where the trace stops, " + _script.stop);
        _seekTo = -1;
        if (quitAtEnd) engine::Application::Quit();
      }
      break;
    }
    case Phase::Over: break;
  }
  if (_seekTo >= 0 && _phase == Phase::Playing && TraceTime() >= _seekTo - kSlack) {
    _seekTo = -1;
    engine::Log::Info(std::string("replay: seek ") + (_seekBack ? "back " : "") + "done at " + At());
  }
  ApplySpeed();
}

// ------------------------------------------------------------------------------ controls

void TracePlayer::ApplySpeed() {
  engine::World& world = engine::World::Current();
  const bool still = _phase == Phase::Over || (_paused && _seekTo < 0);
  // A seek slows down near its target, so it ends within a frame of it.
  const double seek = _phase == Phase::Playing ? std::clamp((_seekTo - TraceTime()) * Logic::kFrameRate, 1.0, kSeekSpeed)
                                               : kSeekSpeed;
  double scale = still ? 0 : _seekTo >= 0 ? seek : _speed;
  // A frame ends no later than the next recorded one did (the virtual clock's frame lasts
  // 1 / the target rate, times the scale).
  if (_phase == Phase::Playing && scale == 1 && _seekTo < 0 && world.options().clock == engine::ClockMode::Virtual) {
    const int rate = engine::Application::targetFrameRate();
    if (const double until = UntilNextFrame(); until > 0) scale = std::min(scale, until * (rate > 0 ? rate : 60));
  }
  world.SetTimeScale(scale);
}

std::string TracePlayer::At() const {
  char text[48];
  std::snprintf(text, sizeof text, "match time %.2f s", MatchTime());
  return text;
}

void TracePlayer::TogglePause() {
  _paused = !_paused;
  engine::Log::Info(std::string("replay: ") + (_paused ? "paused" : "playing") + " at " + At());
}

void TracePlayer::Faster() { SetSpeed(std::min(kFastest, _speed * 2)); }

void TracePlayer::Slower() { SetSpeed(std::max(kSlowest, _speed / 2)); }

void TracePlayer::SetSpeed(double speed) {
  _speed = speed;
  char text[32];
  std::snprintf(text, sizeof text, "replay: speed %gx", speed);
  engine::Log::Info(text);
}

void TracePlayer::Seek(double seconds) {
  const double from = TraceTime();
  const double to = std::clamp(from + seconds, _script.anchor, EndTime());
  _seekTo = to;
  const bool back = to < from - kSlack || _phase == Phase::Over;
  _seekBack = back;
  char text[96];
  std::snprintf(text, sizeof text, "replay: seek %sto match time %.2f s", back ? "back (from the start) " : "",
                to - _script.anchor);
  engine::Log::Info(text);
  if (back) Restart();
}

void TracePlayer::FollowNext() {
  Room* room = Room::Instance();
  if (!room || room->_personDic.empty()) return;
  auto it = room->_personDic.upper_bound(_follow);
  if (it == room->_personDic.end()) it = room->_personDic.begin();
  _follow = it->first;
  engine::Log::Info("replay: following " + _follow);
}

void TracePlayer::Follow() {
  Room* room = Room::Instance();
  engine::GameObject* rig = engine::GameObject::FindWithTag("Camera");
  ActiveLook* look = rig ? rig->GetComponent<ActiveLook>() : nullptr;
  Person* person = room ? room->GetPerson(_follow) : nullptr;
  if (look && look->_ready && person && look->_self.get() != person) look->Ready(person);
}
