/*
 * Forwards game events to one analytics sink, which spools them to a file in the persistent data
 * folder and is given the collector address. Awake has to run first, since it takes over the
 * previous instance's sink or builds a new one, then starts a session with the key, channel and
 * device id. The Send... methods pack their arguments into named parameters and go through Send,
 * which logs the event name and passes it to the sink if there is one. OnDestroy ends the session
 * and drops the sink.
 */
#include "analytics/TalkingDataC.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/Application.h"
#include "engine/Log.h"
#include "platform/Analytics.h"
#include "session/VertionConfig.h"

// The component that woke last; it can be replaced while the older one still exists.
TalkingDataC* TalkingDataC::_instance = nullptr;
bool TalkingDataC::_quiet = false;

namespace {

/// The spool file of events the collector has not taken yet, in the persistent data folder.
constexpr const char* kSpoolFile = "analytics.jsonl";

using Params = tb::AnalyticsSink::Params;

/// The analytics service takes application keys of 32 hexadecimal digits.
bool IsAppKey(const std::string& key) {
  // The lambda takes unsigned char because isxdigit has undefined behaviour for negative char
  // values.
  return key.size() == 32 && std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

TalkingDataC::TalkingDataC() = default;
TalkingDataC::~TalkingDataC() = default;

void TalkingDataC::Reflect(engine::TypeBuilder<TalkingDataC>& t) {
  t.Method("SendMissionEvent", &TalkingDataC::SendMissionEvent);
}
TB_REGISTER_COMPONENT(TalkingDataC)

void TalkingDataC::Awake() {
  TalkingDataC* older = _instance;
  _instance = this;
  // In quiet mode no sink is made, so later events are only logged.
  if (_quiet) return;
  const VertionConfig& settings = VertionConfig::Instance();
  // A malformed key only causes a warning, and the session still starts. With an empty URL the key
  // is not checked.
  if (!settings.analyticsUrl.empty() && !IsAppKey(settings.analyticsKey))
    engine::Log::Warning("Config.json: \"AnalyticsKey\" must be 32 hexadecimal digits; the collector will refuse the events");
  const std::string device = engine::SystemInfo::deviceUniqueIdentifier();
  // The log-in scene was loaded again: one sink per spool file, so the new session takes it over.
  if (older && older != this && older->_sink) {
    // The move leaves the older component with a null sink, so its OnDestroy can't end the session
    // started here.
    _sink = std::move(older->_sink);
    _sink->StartSession(settings.analyticsKey, settings.analyticsChannel, device);
    return;
  }
  const std::string folder = engine::Application::persistentDataPath();
  if (folder.empty()) {
    engine::Log::Warning("TalkingDataC: no persistent data folder; analytics events are not kept");
    return;
  }
  std::error_code ec;
  // The error_code overload keeps a file system failure from throwing out of Awake.
  std::filesystem::create_directories(folder, ec);
  tb::AnalyticsSink::Options options;
  options.spoolPath = (std::filesystem::path(folder) / kSpoolFile).string();
  options.collectorUrl = settings.analyticsUrl;
  options.log = [](const std::string& line) { engine::Log::Warning(line); };
  _sink = std::make_unique<tb::AnalyticsSink>(std::move(options));
  _sink->StartSession(settings.analyticsKey, settings.analyticsChannel, device);
  engine::Log::Info("TalkingDataC: session started, channel " + settings.analyticsChannel +
                    (settings.analyticsUrl.empty() ? ", events kept in " + std::string(kSpoolFile) : ", collector " + settings.analyticsUrl));
}

void TalkingDataC::OnDestroy() {
  // If a newer component has already taken over, the pointer is its own and must survive this
  // one's destruction.
  if (_instance == this) _instance = nullptr;
  if (_sink) _sink->EndSession();
  // The sink's worker writes what is queued and makes one last attempt before it ends.
  _sink.reset();
}

void TalkingDataC::Send(const std::string& name, const Params& params) {
  engine::Log::Info("TalkingDataC " + name);
  if (_sink) _sink->OnEvent(name, params);
}

void TalkingDataC::SendMissionEvent() { Send("Mission", {}); }

void TalkingDataC::SendSkinUseEvent(int role, int skin) { Send("SkinUse", {{"role", role}, {"skin", skin}}); }

void TalkingDataC::SendEndTimeEvent(float singleTime) { Send("SingleTime", {{"singleTime", static_cast<double>(singleTime)}}); }

void TalkingDataC::SendEndInfoEvent1(int deadTimes, int actGhost, float actGhostTime, int droped, int hitbyRocket,
                                     int hitByTrap, int hitByDoughunt, int reDroped) {
  Send("EndInfo1", {{"deadTimes", deadTimes},
                    {"actGhost", actGhost},
                    {"actGhostTime", static_cast<double>(actGhostTime)},
                    {"droped", droped},
                    {"hitbyRocket", hitbyRocket},
                    {"hitByTrap", hitByTrap},
                    {"hitByDoughunt", hitByDoughunt},
                    {"reDroped", reDroped}});
}

void TalkingDataC::SendEndInfoEvent2(int rehitbyRocket, int rehitByTrap, int rehitByDoughunt, int bliDroped,
                                     int blihitbyRocket, int blihitByTrap, int blihitByDoughunt) {
  Send("EndInfo2", {{"rehitbyRocket", rehitbyRocket},
                    {"rehitByTrap", rehitByTrap},
                    {"rehitByDoughunt", rehitByDoughunt},
                    {"bliDroped", bliDroped},
                    {"blihitbyRocket", blihitbyRocket},
                    {"blihitByTrap", blihitByTrap},
                    {"blihitByDoughunt", blihitByDoughunt}});
}

bool TalkingDataC::Flush(double seconds) {
  // Without a sink nothing is pending, so the result is true. Fractions of a millisecond are cut
  // off: 1.5 waits up to 1500 ms, 0.0004 becomes 0.
  return !_sink || _sink->Flush(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
}
