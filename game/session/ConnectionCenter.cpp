/*
 * Runs the session with the game server: the log-in chain, the requests of lobby and match, the
 * dispatch of pushes and the way back after a lost connection. The chain goes from StartUp through
 * the gate (getEntryByDevice, queryEntry) to the connector (entry, getPlayerInfo), and each answer
 * starts the next step. Requests go through Send, which gives answers and failures alike to one
 * handler, and CheckCodeError decides there whether it goes on. Errors end in Logout, which shows
 * the warning and, for network losses, plans a reload of the log-in scene that Update carries out.
 * The client and the back-off are static, because that reload replaces the controller object.
 */
#include "session/ConnectionCenter.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "config/ErrorConfig.h"
#include "engine/Animator.h"
#include "engine/Application.h"
#include "engine/Counters.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Registry.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "match/Logic.h"
#include "match/MatchTrace.h"
#include "match/MyTimeManager.h"
#include "platform/Pomelo.h"
#include "resources/IOCom.h"
#include "resources/Load.h"
#include "resources/LoadingUI.h"
#include "room/MainUI.h"
#include "room/Room.h"
#include "session/RelayEnvelope.h"
#include "session/UDPCom.h"
#include "session/MessageBody.h"
#include "session/UserInfo.h"
#include "session/VertionConfig.h"

using tb::Json;
using tb::JsonValue;
using tb::pomelo::Message;

ConnectionCenter* ConnectionCenter::_instance = nullptr;
std::unique_ptr<tb::pomelo::Client> ConnectionCenter::_connection;
ConnectionCenter::ClientFactory ConnectionCenter::_factory;
int ConnectionCenter::_colorType = 1;
// Static, as each new attempt runs in a new controller; a member would start every attempt at the
// shortest wait again.
double ConnectionCenter::_reloginBackoff = 0;
// Zero or more is the moment the connection was lost, and a negative value means logged in. The
// program therefore starts out as offline since time 0.
double ConnectionCenter::_offlineSince = 0;
std::string ConnectionCenter::_offlineReason = "not logged in yet";
bool ConnectionCenter::_everLoggedIn = false;

namespace {
constexpr double kReloginFirstWait = 1, kReloginLongestWait = 30;
constexpr std::string_view kNetworkError = "Network error, reason: ";
// Where the gate's address is set, for the texts that tell a person what to change.
constexpr std::string_view kGateSettings =
    "\"IP\" and \"PORT\" in Config.json (the local server's gate is on its port base + 14; scripts/play takes "
    "TB_PORT_BASE)";
}  // namespace

namespace {

using MessageBody::Has;
using MessageBody::IntOf;
using MessageBody::TextOf;

// Decimal text as an integer; nullopt when it is not one.
std::optional<int> ParseDecimal(const std::string& text) {
  int n = 0;
  const char* end = text.data() + text.size();
  // from_chars takes a leading minus but no plus sign or blanks, and stops at the first foreign
  // character. "12a" is thus refused by p != end, and a number too large for int by ec.
  auto [p, ec] = std::from_chars(text.data(), end, n);
  if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
  return n;
}

// Request bodies: every member a JSON string, in the given order.
Json Body(std::initializer_list<std::pair<const char*, std::string>> members) {
  Json body = Json::object();
  for (auto& [k, v] : members) body[k] = v;
  return body;
}

std::string Str(int v) { return std::to_string(v); }

std::string Str(float v) {
  char buf[32];
  // %g keeps six significant digits and drops trailing zeros: 4.5 gives "4.5" and 5 gives "5",
  // while 1234567 becomes "1.23457e+06".
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

const std::string& OwnUid() { return UserInfo::Instance().UID; }

}  // namespace

// Takes effect at the next StartUp, which asks the factory for the client; a client that already
// exists stays in use.
void ConnectionCenter::SetClientFactory(ClientFactory factory) { _factory = std::move(factory); }

// ------------------------------------------------------------------------------ start-up

void ConnectionCenter::Awake() { StartUp(); }

// Called by Awake, and by Update when the client has gone. Handlers and configuration must be in
// place before Connect, which comes last.
void ConnectionCenter::StartUp() {
  // The log-in scene was loaded again: the older controller (and its canvas) gives way.
  if (_instance && _instance != this) {
    if (engine::GameObject* old = _instance->gameObject()) engine::Destroy(old);
  }
  _deviceInfo = engine::SystemInfo::deviceUniqueIdentifier();
  engine::Screen::SetNeverSleep();
  engine::DontDestroyOnLoad(gameObject());
  // From here on the older controller finds another instance in its Update, OnDestroy and
  // OnApplicationQuit, and so leaves the new connection alone.
  _instance = this;

  _connection = _factory ? _factory() : std::make_unique<tb::pomelo::Client>();
  // Into the engine log (and its file), which takes lines from any thread.
  _connection->SetLogSink([](const std::string& line) { engine::Log::Info("[pomelo] " + line); });

  // Has to be read before Connect, which takes address and port from it.
  std::string text = IOCom::Instace().LoadIO(engine::Application::streamingAssetsPath() + "/Config.json");
  if (!text.empty() && VertionConfig::Instance().Read(text))
    SetText("Canvas/version", "vertion: " + VertionConfig::Instance().vertionshow);

  // The callbacks live in the client, not in this object, so each holds a Ref and does nothing
  // once the controller is gone.
  engine::Ref<ConnectionCenter> self(this);
  _connection->On("onTick", [self](const Message& m) {
    if (self) self->CheckCodeError(m);
  });
  _connection->SetPushHandler([self](const Message& m) {
    if (self) self->PushCallBakc(m);
  });
  _connection->On("disconnect", [self](const Message& m) {
    if (self) self->Logout(std::string(kNetworkError) + self->Explain(Has(m.body, "reason") ? TextOf(m.body["reason"]) : ""));
  });
  // This text begins with "Error", not with "Network error". Unless the reason itself holds one of
  // the phrases Logout looks for, the panel offers OK and no new log-in is planned.
  _connection->On("error", [self](const Message& m) {
    if (self) self->Logout("Error, reason: " + (Has(m.body, "reason") ? TextOf(m.body["reason"]) : ""));
  });
  // A kick is followed by a quiet close, so without this the player would sit on a dead link.
  _connection->On("kick", [self](const Message& m) {
    if (!self) return;
    const std::string reason = Has(m.body, "reason") ? TextOf(m.body["reason"]) : "kick";
    // Must be set before Logout, which then offers Retry but plans no log-in of its own. Otherwise
    // two devices with the same account could keep taking the session from each other.
    self->_kicked = true;
    if (_offlineSince < 0) _offlineSince = engine::Time::realtimeSinceStartup();
    _offlineReason = reason;
    engine::Log::Notice("the server took this session away (" + reason +
                        "): the account has signed in elsewhere; press Retry to play here");
    self->Logout(std::string(kNetworkError) + reason);
  });

  LoadingUI::SetHandler(LoadingUI::Event::OnUpenUpOver, this, [self] {
    if (self) self->OnUpenUpOver();
  });

  // Static as well, so images themed later through ApplyColorTheme get the same variant until the
  // next start-up.
  _colorType = engine::Random::Range(1, 5);
  ChangeColor();
  Connect();
}

void ConnectionCenter::Connect() {
  // A second call while a connection is being made or is open does nothing.
  if (!_connection || _connection->GetState() != tb::pomelo::State::Disconnected) return;
  const VertionConfig& cfg = VertionConfig::Instance();
  // Checked as int, because the cast to 16 bits below would quietly turn 65536 into 0.
  if (cfg.port < 0 || cfg.port > 65535) {
    engine::Log::Error("Config.json: PORT " + std::to_string(cfg.port) + " is not a port");
    return;
  }
  engine::Ref<ConnectionCenter> self(this);
  // Set before the attempt, so that a failure to connect is already explained with the gate's
  // address and settings.
  _atGate = true;
  _connection->Connect(cfg.ip, static_cast<uint16_t>(cfg.port), [self] {
    if (self) self->OnGateConnected();
  });
}

std::string ConnectionCenter::Explain(const std::string& reason) const {
  // The hints speak of the gate's settings in Config.json, which have no part in the connector's
  // address, so later reasons pass unchanged.
  if (!_atGate) return reason;
  const VertionConfig& cfg = VertionConfig::Instance();
  const std::string gate = cfg.ip + ":" + std::to_string(cfg.port);
  // The case is recognised by words in the protocol client's reason. If that wording changes, the
  // hint disappears and the bare reason is shown.
  if (reason.find("cannot connect") != std::string::npos)
    return reason + " (nothing listens at the gate " + gate + "): start the server (scripts/server start) or correct " +
           std::string(kGateSettings);
  if (reason.find("bad package type") != std::string::npos)
    return reason + " (" + gate + " is not the game's gate: what answers there does not speak the game protocol, an HTTP "
           "server perhaps): correct " + std::string(kGateSettings);
  return reason;
}

void ConnectionCenter::Update() {
  if (_instance != this) return;  // a replaced controller waiting for its destruction
  // Carries out the log-in planned by ScheduleRelogin. The mark is cleared first so the scene is
  // loaded once, and the client is not polled again in this frame.
  if (_reloginAt >= 0 && engine::Time::time() >= _reloginAt) {
    _reloginAt = -1;
    engine::CollectGarbage();
    engine::SceneManager::LoadScene("Login");
    return;
  }
  if (_connection) {
    _connection->Poll();
    return;
  }
  // Without a client nothing can be polled, so a new one is built and the player is sent back to
  // the log-in scene by way of the loading scene.
  StartUp();
  Logout("Reload");
  Load::LOADNAME("Login");
  engine::SceneManager::LoadScene("Loading");
}

void ConnectionCenter::OnDestroy() {
  // The connection is static and may already belong to the controller that replaced this one;
  // closing it here would cut off the new session.
  if (_instance != this) return;
  _instance = nullptr;
  if (_connection) _connection->Disconnect();
  _connection.reset();
}

void ConnectionCenter::OnApplicationQuit() {
  if (_instance != this) return;
  // The request to leave needs the open connection, so it goes out before the disconnect.
  if (Room::Instance()) ExitRoom();
  if (_connection) _connection->Disconnect();
}

// ------------------------------------------------------------------------------ log-in chain

void ConnectionCenter::OnGateConnected() {
  engine::Ref<ConnectionCenter> self(this);
  _connection->Handshake(Json::object(), [self](const Json&) {
    if (self) self->OnGateHandshake();
  });
}

void ConnectionCenter::OnGateHandshake() {
  engine::Log::Info(" _connection connect ");
  Send("gate.gateHandler.getEntryByDevice", Body({{"deviceInfo", _deviceInfo}}), &ConnectionCenter::OnEntryByDevice);
}

void ConnectionCenter::OnEntryByDevice(const Message& m) {
  // Each step of the chain returns here on a refusal, and CheckLoginStep has by then seen to the
  // retry.
  if (!CheckLoginStep(m)) return;
  for (const char* key : {"name", "password", "resServerHost", "resServerPort", "resPath", "versionPaht"})
    if (!Has(m.body, key)) {
      // The chain cannot go on; say so, with the retry, rather than wait on the log-in screen.
      Logout(std::string(kNetworkError) + "the gate's answer to getEntryByDevice lacks \"" + key + "\"");
      return;
    }
  UserInfo::Instance().resourceServer = {TextOf(m.body["resServerHost"]), TextOf(m.body["resServerPort"]),
                                         TextOf(m.body["resPath"]), TextOf(m.body["versionPaht"])};
  // Name and one-time password go back exactly as the gate sent them.
  Json body = Json::object();
  // Not built with Body, whose members are all strings: a number sent by the gate must go back as
  // a number.
  body["name"] = tb::ToJson(m.body["name"]);
  body["password"] = tb::ToJson(m.body["password"]);
  Send("gate.gateHandler.queryEntry", body, &ConnectionCenter::OnQueryEntry);
}

void ConnectionCenter::OnQueryEntry(const Message& m) {
  if (!CheckLoginStep(m)) return;
  // One client serves both servers in turn, and the link to the gate has to be closed before the
  // connection to the connector can be made.
  _connection->Disconnect();
  // From here on Explain and CheckLoginStep leave out their advice about the gate's address.
  _atGate = false;
  if (Has(m.body, "uid")) UserInfo::Instance().UID = TextOf(m.body["uid"]);
  if (!Has(m.body, "host") || !Has(m.body, "port")) {
    Logout(std::string(kNetworkError) + "the gate's answer to queryEntry names no connector (\"host\", \"port\")");
    return;
  }
  std::string host = TextOf(m.body["host"]);
  int port = ParseDecimal(TextOf(m.body["port"])).value_or(0);
  // Text that is no number and numbers outside the range both become 0. Without this line "70000"
  // would reach the connector call as 4464, another port altogether.
  if (port < 0 || port > 65535) port = 0;
  engine::Ref<ConnectionCenter> self(this);
  _connection->Connect(host, static_cast<uint16_t>(port), [self] {
    if (self) self->OnConnectorConnected();
  });
}

void ConnectionCenter::OnConnectorConnected() {
  engine::Ref<ConnectionCenter> self(this);
  _connection->Handshake(Json::object(), [self](const Json&) {
    if (self) self->OnConnectorHandshake();
  });
}

void ConnectionCenter::OnConnectorHandshake() {
  Send("connector.entryHandler.entry", Body({{"uid", OwnUid()}}), &ConnectionCenter::OnEntry);
}

void ConnectionCenter::OnEntry(const Message& m) {
  if (!CheckLoginStep(m)) return;
  Send("city.cityHandler.getPlayerInfo", Body({{"uid", OwnUid()}}), &ConnectionCenter::OnPlayerInfo);
}

// Decides whether the log-in chain may go on. Every refusal leads to another attempt, even one
// that CheckCodeError leaves without a message, since the player would otherwise wait on the
// log-in screen.
bool ConnectionCenter::CheckLoginStep(const Message& m) {
  if (m.failed) {
    Logout(std::string(kNetworkError) + TextOf(m.body["reason"]));
    return false;
  }
  // Kept to find out whether CheckCodeError called Logout with a new text. If so, that text is the
  // refusal, without the blank Logout puts at each end (" full " gives "full"); if it is
  // unchanged, the code itself is named.
  const std::string before = _logout;
  _checkingLoginStep = true;  // its warning is told on the terminal by the retry's line below
  const bool passed = CheckCodeError(m);
  _checkingLoginStep = false;
  if (passed) return true;
  if (_reloginAt >= 0 || _reLink) return false;  // already logging in again
  // Whatever the code check showed (or kept silent), the chain stops here: log in again.
  std::string refusal = _logout != before ? _logout.substr(1, _logout.size() - 2)
                                          : "code " + (Has(m.body, "code") ? TextOf(m.body["code"]) : std::string("none"));
  std::string text = m.route + " refused: " + refusal;
  // A connector asked for the gate's route answers with a failure: the address is a connector's.
  if (_atGate && m.route == "gate.gateHandler.getEntryByDevice")
    text += "; the server at " + VertionConfig::Instance().ip + ":" + std::to_string(VertionConfig::Instance().port) +
            " is not the gate (a connector perhaps): correct " + std::string(kGateSettings);
  // The "Network error" prefix is what makes Logout offer Retry and plan the next attempt.
  Logout(std::string(kNetworkError) + text);
  return false;
}

double ConnectionCenter::ScheduleRelogin(const std::string& reason, bool atOnceFirst) {
  // One attempt at a time: the first planned moment stands, and -1 tells the caller that nothing
  // was added.
  if (_reloginAt >= 0) return -1;
  // Starting from 0, the waits are 1, 2, 4, 8, 16 and then 30 seconds. With atOnceFirst the first
  // is 0 and the same row follows, because the next line stores at least 1.
  const double wait = atOnceFirst ? _reloginBackoff : std::max(kReloginFirstWait, _reloginBackoff);
  _reloginAt = engine::Time::time() + wait;
  _reloginBackoff = std::min(kReloginLongestWait, std::max(kReloginFirstWait, 2 * wait));
  // Only the first loss sets the time, so OfflineFor covers the whole gap and not just the span
  // since the last attempt.
  if (_offlineSince < 0) _offlineSince = engine::Time::realtimeSinceStartup();
  _offlineReason = reason;
  return wait;
}

double ConnectionCenter::OfflineFor() {
  return _offlineSince < 0 ? 0 : engine::Time::realtimeSinceStartup() - _offlineSince;
}

void ConnectionCenter::OnPlayerInfo(const Message& m) {
  if (!CheckLoginStep(m)) return;
  // Reached only when the whole chain has passed, so servers that accept the connection but refuse
  // a later step still see growing waits.
  _reloginBackoff = 0;
  // OfflineFor must be read before _offlineSince becomes negative below, as it would then return
  // 0. Adding 0.5 rounds to whole seconds: 3.6 is told as 4.
  if (_everLoggedIn)
    engine::Log::Notice("logged in again after " + std::to_string(static_cast<int>(OfflineFor() + 0.5)) +
                        " s without a server; on to the lobby");
  _everLoggedIn = true;
  _offlineSince = -1;
  _offlineReason.clear();
  UserInfo& user = UserInfo::Instance();
  // A member missing from the answer leaves the value already held; the same goes for the role,
  // skin and name below.
  if (auto gold = IntOf(m.body, "gold")) user.GOLD = *gold;
  if (Has(m.body, "role") && m.body["role"].is_array()) {
    for (const JsonValue& role : m.body["role"]) {
      auto roleId = IntOf(role, "roleId");
      // One malformed role is passed over without losing the others; within a role, skins that are
      // not integers are left out.
      if (!roleId || !Has(role, "skin") || !role["skin"].is_array()) continue;
      std::vector<int> skins;
      for (const JsonValue& s : role["skin"])
        if (s.is_number_integer()) skins.push_back(s.get<int>());
      user.AddHaveSikin(*roleId, skins);
    }
  }
  if (auto useRole = IntOf(m.body, "useRole")) user.PERSON = *useRole;
  if (auto useSkin = IntOf(m.body, "useSkin")) user.SKIN = *useSkin;
  if (Has(m.body, "name")) user.NAME = TextOf(m.body["name"]);
  std::string owned;
  for (auto& [role, skins] : user._haveSkinDic) {
    owned += (owned.empty() ? "" : " ") + std::to_string(role) + ":";
    for (size_t i = 0; i < skins.size(); ++i) owned += (i ? "," : "") + std::to_string(skins[i]);
  }
  engine::Log::Info("account " + user.UID + " gold " + std::to_string(user.GOLD) + " use " + std::to_string(user.PERSON) +
                    "/" + std::to_string(user.SKIN) + " owned " + owned);

  if (_loginAniOver) HideLoginScreen();

  std::string info = Has(m.body, "info") ? TextOf(m.body["info"]) : std::string();
  // A text of at most one character counts as no notice. With a notice, _loginLogicOver stays
  // false, so an intro that ends later does not hide the screen by itself.
  if (info.size() > 1) {
    SetText("Canvas/WarnNew/Di/Text", info);
    if (engine::GameObject* panel = Child("Canvas/WarnNew")) panel->SetActive(true);
    _loginLogicOver = false;
  } else {
    _loginLogicOver = true;
  }
}

// The end of the intro and the player's data may come in either order. Each leaves a flag that the
// other reads, and the later of the two starts the hiding.
void ConnectionCenter::LoginOver() {
  engine::Log::Info("Login intro over");
  if (_loginLogicOver) HideLoginScreen();
  _loginAniOver = true;
}

void ConnectionCenter::HideLoginScreen() {
  // Once: the hiding animation and the loading cover start together.
  if (!_loginHide || _loginHide->enabled()) return;
  _loginHide->SetEnabled(true);
  if (_loadAni) _loadAni->SetInteger("state", 1);
}

void ConnectionCenter::OnUpenUpOver() {
  engine::Log::Info("OnUpenUpOver");
  // The scene to go to is named before the loading scene is started.
  Load::LOADNAME("MainUI");
  engine::SceneManager::LoadScene("Loading");
}

// ------------------------------------------------------------------------------ errors and panels

bool ConnectionCenter::CheckCodeError(const Message& message) {
  // Every answer with a code passes through here. The result is true only for code 200, sent as a
  // number or as text, and on false the calling handler has to stop.
  if (message.failed) return false;  // the protocol client's "error" event has told the player
  if (!Has(message.body, "code")) {
    Logout("NO CODE ERROR!");
    return false;
  }
  const JsonValue codeValue = message.body["code"];
  std::string text = TextOf(codeValue);
  if (text == "200") return true;
  int code = 0;
  if (codeValue.is_number_integer()) {
    // Read as 64 bits and then checked, so a number outside the int range becomes 0 instead of
    // wrapping round to some other code that exists.
    long long n = codeValue.get<long long>();
    code = (n >= INT32_MIN && n <= INT32_MAX) ? static_cast<int>(n) : 0;
  } else {
    code = ParseDecimal(text).value_or(0);
  }
  ErrorConfig& errors = ErrorConfig::Instance();
  // Comes before the special cases, so -50 and -402 are treated as such only when the error table
  // lists them.
  if (!errors.HaveItem(code)) {
    Logout("Have no this code " + std::to_string(code));
    return false;
  }
  if (code == -50) {
    // The server refused the entry; log in again, waiting longer each time it refuses.
    const double wait = ScheduleRelogin("the server refused the entry (-50)", true);
    if (wait >= 0) engine::Log::Warning("entry refused (-50): logging in again in " + Str(static_cast<float>(wait)) + " s");
    return false;
  }
  if (code == -402) {
    Logic* logic = Logic::Instance();
    // Once the match has ended this refusal is of no interest to the player, so it stays silent,
    // though the request still counts as failed.
    if (logic && logic->_gameEnd) return false;
  }
  STUErrorConfig entry = errors.GetItem(code);
  // Entries of this type fail without a panel; the caller learns of it only from the result.
  if (entry.type == 3) return false;
  Logout(entry.info);
  return false;
}

// Shows the warning and may plan a new log-in; the connection itself is not closed here. What
// follows depends on the wording: "Network error" or "Network is down" in the text leads to the
// retry.
void ConnectionCenter::Logout(const std::string& info) {
  _logout = " " + info + " ";
  if (engine::GameObject* warn = Child("Canvas/Warn")) warn->SetActive(true);
  SetText("Canvas/Warn/Di/Text", _logout);
  if (_logout.find("Network is down") != std::string::npos || _logout.find("Network error") != std::string::npos)
    _reLink = true;
  // _reLink is only ever raised here and is lowered by HideLog. An ordinary error that follows a
  // network loss therefore still shows Retry.
  SetText("Canvas/Warn/Di/Close/Label", _reLink ? "Retry" : "OK");
  // A lost server is told on the terminal by the retry's own line.
  engine::Log::Write(engine::LogLevel::Error, _logout,
                     _reLink || _checkingLoginStep ? engine::LogTo::NotTerminal : engine::LogTo::Everywhere);
  // After a kick the panel waits for the player to press Retry.
  if (_reLink && !_kicked) {
    std::string reason = info;
    // rfind from position 0 tests for a prefix only. Without the prefix the reason can be compared
    // with _offlineReason, which ScheduleRelogin stores in the same short form.
    if (reason.rfind(kNetworkError, 0) == 0) reason.erase(0, kNetworkError.size());
    // Both must be worked out before ScheduleRelogin, which overwrites the time and the reason
    // they are compared with.
    const bool lost = _offlineSince < 0, again = reason == _offlineReason;
    const double wait = ScheduleRelogin(reason, false);
    const std::string retry = "logging in again in " + Str(static_cast<float>(wait)) + " s";
    if (wait < 0) {
      // a retry is already due: this warning follows from the same loss
    } else if (lost) {
      engine::Log::Notice("connection to the game server lost: " + reason + "; " + retry);
    } else {
      // The same reason again gets the short line; a new one is told in full.
      engine::Log::Notice(again ? "still no game server; " + retry : "no game server: " + reason + "; " + retry);
    }
  }
}

void ConnectionCenter::HideLog() {
  if (engine::GameObject* warn = Child("Canvas/Warn")) warn->SetActive(false);
  if (_reLink) {
    engine::Log::Notice("retry pressed: logging in again now");
    // Withdraws the planned attempt, since Update would otherwise load the log-in scene a second
    // time.
    _reloginAt = -1;
    _kicked = false;
    engine::CollectGarbage();
    engine::SceneManager::LoadScene("Login");
    _reLink = false;
  }
}

void ConnectionCenter::OnCloseWarnNew() {
  engine::GameObject* panel = Child("Canvas/WarnNew");
  if (auto* animator = panel ? panel->GetComponent<engine::Animator>() : nullptr) animator->SetInteger("state", 1);
}

void ConnectionCenter::PushCallBakc(const Message& message) {
  if (MatchTrace::On()) MatchTrace::Message("push", message);
  auto it = _serverPushActionDic.find(message.route);
  // A push without a registered route is dropped silently, for instance one for the room before
  // any room has registered. A route registered with an empty handler is reported instead.
  if (it == _serverPushActionDic.end()) return;
  if (!it->second) {
    Logout("result.route callback is null");
    return;
  }
  PushHandler handler = it->second;  // the handler may register routes again
  handler(message);
}

void ConnectionCenter::RegServerPushFun(const std::string& route, PushHandler handler) {
  // A route has one handler, and registering again replaces it. That is how a new room takes over
  // the routes of the one before.
  _serverPushActionDic[route] = std::move(handler);
}

engine::Animator* ConnectionCenter::GetLoadAni() const { return _loadAni.get(); }

void ConnectionCenter::ShowCoin(int num) {
  engine::GameObject* coin = Child("Canvas/Coin");
  if (!coin) return;
  if (num <= 0) {
    coin->SetActive(false);
    return;
  }
  coin->SetActive(true);
  SetText("Canvas/Coin/Text", std::to_string(num));
}

void ConnectionCenter::ApplyColorTheme(const std::vector<engine::Ref<engine::Image>>& images) {
  // Swaps the last character of each sprite name for the current variant. With _colorType 2,
  // "UIPicture_2.0/Button3" is cut to "Button3", then "Button", and loaded as
  // "UIPicture_2.0/Button2".
  for (auto& ref : images) {
    engine::Image* image = ref.get();
    if (!image || image->spriteName.empty()) continue;
    // The catalogue name is a path; the sprite's own name is its last part.
    std::string name = image->spriteName.substr(image->spriteName.rfind('/') + 1);
    // A name ending in a slash leaves nothing over, and pop_back on an empty string is undefined.
    if (name.empty()) continue;
    // Takes off exactly one character, so the variant number in a sprite's name must be a single
    // digit.
    name.pop_back();
    const engine::Sprite* sprite = IOCom::Instace().LoadSprite("UIPicture_2.0/" + name + std::to_string(_colorType));
    if (sprite) image->SetSprite(sprite);
    else engine::Log::Warning("ChangeColor: no sprite UIPicture_2.0/" + name + std::to_string(_colorType));
  }
}

void ConnectionCenter::Disconnect() {
  if (_connection) _connection->Disconnect();
}

engine::GameObject* ConnectionCenter::Child(std::string_view path) const {
  // The session canvas is this object: its own children first, inactive ones included (the
  // panels start hidden and an older canvas may still exist during a reload).
  const std::string& own = gameObject()->name;
  // For an object named "Canvas", the path "Canvas/Warn/Di" becomes "Warn/Di" below it. The test
  // for the slash keeps a name such as "Canvas2/Warn" from being taken for a child.
  if (path.size() > own.size() && path.substr(0, own.size()) == own && path[own.size()] == '/') {
    engine::Transform* t = transform()->Find(path.substr(own.size() + 1));
    // A path under the own name that is not found yields null, without falling back to the search
    // of the whole scene, which might hit another canvas.
    return t ? t->gameObject() : nullptr;
  }
  return engine::GameObject::Find(path);
}

void ConnectionCenter::SetText(std::string_view path, const std::string& text) {
  engine::GameObject* go = Child(path);
  engine::Text* label = go ? go->GetComponent<engine::Text>() : nullptr;
  if (label) label->SetText(text);
  else engine::Log::Warning("no text at " + std::string(path));
}

// ------------------------------------------------------------------------------ requests

void ConnectionCenter::Send(const std::string& route, const Json& body, void (ConnectionCenter::*handler)(const Message&)) {
  // In this case the handler is not called at all, neither with an answer nor with a failure.
  if (!_connection) {
    engine::Log::Error("request " + route + " without a protocol client");
    return;
  }
  if (MatchTrace::On()) MatchTrace::Message("req", Message{route, tb::JsonDocument(body), {}});
  engine::Ref<ConnectionCenter> self(this);
  const auto sent = std::chrono::steady_clock::now();
  // A request that ends without an answer reaches its handler as a failed message, so the state
  // set up for the answer (a join in progress, a queued text) unwinds exactly as on a refusal.
  _connection->Request(
      route, body,
      [self, handler, sent](const Message& m) {
        // Only answered requests count as round trips; the failure branch below adds nothing.
        engine::Counters::Get().AddRoundTrip(std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
        if (MatchTrace::On()) MatchTrace::Message("res", m);
        if (ConnectionCenter* c = self.get()) (c->*handler)(m);
      },
      [self, handler, route](const std::string& reason) {
        ConnectionCenter* c = self.get();
        if (!c) return;
        // The final true marks the message as failed, which CheckCodeError and CheckLoginStep test
        // first, and the reason sits where the log-in chain reads it.
        Message failed{route, tb::JsonDocument(Json{{"reason", reason}}), {}, true};
        (c->*handler)(failed);
      });
}

void ConnectionCenter::SendAddRoom(int roomType) {
  // Stays set over both requests of the join and falls on a refusal of the first or any answer to
  // the second. Room::Start reads it through Joining() so as not to ask for a second seat.
  _joining = true;
  Send("room.roomHandler.getUnwantedRoomId", Body({{"uid", OwnUid()}, {"mapId", Str(roomType)}}),
       &ConnectionCenter::OnUnwantedRoomId);
}

void ConnectionCenter::OnUnwantedRoomId(const Message& m) {
  if (!CheckCodeError(m)) {
    _joining = false;
    return;
  }
  if (Has(m.body, "roomId")) {
    Room::_roomId = TextOf(m.body["roomId"]);
    engine::Log::Info("roomid " + Room::_roomId);
  }
  Send("room.roomHandler.roomAddPlayer",
       Body({{"uid", OwnUid()}, {"roomId", Room::_roomId}, {"useSkinId", Str(UserInfo::Instance().SKIN)}, {"robot", "0"}}),
       &ConnectionCenter::OnRoomAddPlayer);
}

void ConnectionCenter::OnRoomAddPlayer(const Message& m) {
  _joining = false;
  if (!CheckCodeError(m)) return;
  std::optional<int> udpPort;
  // Address and port are needed together; one without the other, or a port that is no number,
  // counts as no relay.
  if (Has(m.body, "udpIp") && Has(m.body, "udpPort")) udpPort = ParseDecimal(TextOf(m.body["udpPort"]));
  if (udpPort) {
    if (UDPCom* udp = UDPCom::Instance()) {
      // Without the relay nobody would see this player move: say so instead of playing on.
      if (!udp->SetUDPInfo(TextOf(m.body["udpIp"]), *udpPort))
        Logout("Network error, reason: relay " + TextOf(m.body["udpIp"]) + " port " + std::to_string(*udpPort) +
               " cannot be used");
      Room* room = Room::Instance();
      // The registration runs on the room's own timers, so it ends when the room does.
      MyTimeManager* timers = room ? room->GetComponent<MyTimeManager>() : nullptr;
      if (timers) UDPCom::StartRegistration(*timers);
      else engine::Log::Warning("relay keep-alive not started: no room timer service");
    } else {
      engine::Log::Warning("relay not opened: no UDPCom");
    }
  } else {
    Logout("!");
  }
  // A list of six is taken and one of seven is refused whole, so no part of it reaches the stands.
  if (Has(m.body, "playerList") && m.body["playerList"].is_array() && m.body["playerList"].size() > Room::kSeats) {
    engine::Log::Warning("roomAddPlayer: a player list of " + std::to_string(m.body["playerList"].size()) + " for " +
                         std::to_string(Room::kSeats) + " seats refused");
  } else if (Has(m.body, "playerList") && m.body["playerList"].is_array()) {
    Room* room = Room::Instance();
    for (const JsonValue& p : m.body["playerList"]) {
      // An incomplete entry costs only that player its place; the rest of the list is still read.
      if (!Has(p, "uid") || !Has(p, "skinId") || !Has(p, "roleId") || !Has(p, "name")) continue;
      auto roleId = IntOf(p, "roleId");
      auto skinId = IntOf(p, "skinId");
      if (!roleId || !skinId) {
        engine::Log::Warning("roomAddPlayer: player entry with a malformed role or skin skipped");
        continue;
      }
      // Only state 1 means ready; a missing or malformed state counts as not ready.
      bool ready = IntOf(p, "state").value_or(0) == 1;
      if (room) room->AddPlayer(TextOf(p["uid"]), *roleId, *skinId, TextOf(p["name"]), ready);
    }
  }
  // Opened after the players have been added, so the window shows the stands already filled.
  MainUI::ShowRoomWin();
}

void ConnectionCenter::ClickReady(std::function<void(bool)> fun) {
  // There is one slot for the callback, so a later call replaces it. It runs only when the server
  // accepts; a refusal ends in CheckCodeError, and the callback is not told.
  _checkReady = std::move(fun);
  Send("room.roomHandler.ready", Body({{"uid", OwnUid()}, {"roomId", Room::_roomId}}), &ConnectionCenter::OnReady);
}

void ConnectionCenter::OnReady(const Message& m) {
  if (!CheckCodeError(m)) return;
  if (_checkReady) _checkReady(true);
}

void ConnectionCenter::ExitRoom() {
  Send("room.roomHandler.exitRoom", Body({{"uid", OwnUid()}, {"roomId", Room::_roomId}}), &ConnectionCenter::BroadcastFun);
}

void ConnectionCenter::LoadOver() {
  Send("room.roomHandler.loadOver", Body({{"uid", OwnUid()}, {"roomId", Room::_roomId}}), &ConnectionCenter::BroadcastFun);
}

// The same request as LoadOver with the robot's uid in place of the own one, as a robot has no
// client to report for it.
void ConnectionCenter::LoadOverAI(const std::string& uid) {
  Send("room.roomHandler.loadOver", Body({{"uid", uid}, {"roomId", Room::_roomId}}), &ConnectionCenter::BroadcastFun);
}

void ConnectionCenter::SendTime(const std::string& time) {
  Send("room.roomHandler.clientOnTime", Body({{"uid", OwnUid()}, {"roomId", Room::_roomId}, {"time", time}}),
       &ConnectionCenter::BroadcastFun);
}

void ConnectionCenter::SendChangeSkin(std::function<void()> okfun, std::function<void()> errorfun) {
  _changeSkinCallback = std::move(okfun);
  _changeSkinErrorCallback = std::move(errorfun);
  // Role and skin are taken from UserInfo, so the caller must store the new choice there before
  // calling.
  const UserInfo& user = UserInfo::Instance();
  Send("city.cityHandler.useSkin", Body({{"uid", OwnUid()}, {"role", Str(user.PERSON)}, {"skin", Str(user.SKIN)}}),
       &ConnectionCenter::OnChangeSkin);
}

void ConnectionCenter::OnChangeSkin(const Message& m) {
  // One of the two callbacks runs for each answer. A request that failed on the way also takes the
  // error branch, which lets the caller undo its choice.
  if (CheckCodeError(m)) {
    if (_changeSkinCallback) _changeSkinCallback();
  } else if (_changeSkinErrorCallback) {
    _changeSkinErrorCallback();
  }
}

void ConnectionCenter::BuySkin(int skinId, std::function<void()> funOver) {
  _buyOverFun = std::move(funOver);
  Send("city.cityHandler.buySkin", Body({{"uid", OwnUid()}, {"skin", Str(skinId)}}), &ConnectionCenter::OnBuySkin);
}

void ConnectionCenter::SendDeadOrLife() {
  Send("room.roomHandler.controlTime", Body({{"uid", OwnUid()}, {"roomId", Room::_roomId}}), &ConnectionCenter::OnBuySkin);
}

void ConnectionCenter::OnBuySkin(const Message& m) {
  if (!CheckCodeError(m)) return;
  auto gold = IntOf(m.body, "gold");
  if (!gold) return;
  // The server sends the new total, which replaces the local figure; nothing is added or
  // subtracted here.
  UserInfo::Instance().GOLD = *gold;
  if (_buyOverFun) _buyOverFun();
}

void ConnectionCenter::ChangeGround(int girdId, int face, const std::string& faceProfab, float heroSpeed, int state) {
  Send("room.roomHandler.gridEvent",
       Body({{"uid", OwnUid()}, {"roomId", Room::_roomId}, {"gridId", Str(girdId)}, {"face", Str(face)},
             {"faceProfab", faceProfab}, {"heroSpeed", Str(heroSpeed)}, {"state", Str(state)}}),
       &ConnectionCenter::BroadcastFun);
}

void ConnectionCenter::PickUpBox(const std::string& name) {
  engine::Log::Info("xxxx --PickUpBox------------ " + name);
  Send("room.roomHandler.pickUpBox", Body({{"uid", OwnUid()}, {"roomId", Room::_roomId}, {"boxId", name}}),
       &ConnectionCenter::BroadcastFun);
}

void ConnectionCenter::PickDownBox(const std::string& uid, const std::string& name) {
  Send("room.roomHandler.pickDownBox", Body({{"uid", uid}, {"roomId", Room::_roomId}, {"boxId", name}}),
       &ConnectionCenter::BroadcastFun);
}

void ConnectionCenter::PickUpGold(const std::string& uid, const std::string& goldUid, int gold, std::function<void()> callback) {
  _pickUpGoldCallBack = std::move(callback);
  Send("room.roomHandler.pickUpGold",
       Body({{"uid", uid}, {"roomId", Room::_roomId}, {"gold", Str(gold)}, {"goldUid", goldUid}}),
       &ConnectionCenter::OnPickUpGold);
}

void ConnectionCenter::OnPickUpGold(const Message& m) {
  if (!CheckCodeError(m)) return;
  if (_pickUpGoldCallBack) _pickUpGoldCallBack();
}

void ConnectionCenter::PickDownGold(const std::string& uid, int gold, const std::string& uuid, const std::string& param,
                                    std::function<void(const std::string&)> callback) {
  // Texts are matched to answers by order alone, one entry per request. With A and B waiting and A
  // refused, A's text is taken and dropped, and B's answer still finds B.
  _queueUID.push_back(param);
  _pickDownGoldCallBack = std::move(callback);
  Send("room.roomHandler.pickDownGold",
       Body({{"uid", uid}, {"roomId", Room::_roomId}, {"gold", Str(gold)}, {"goldUid", uuid}}),
       &ConnectionCenter::OnPickDownGold);
}

void ConnectionCenter::OnPickDownGold(const Message& m) {
  // Every response takes its own request's text, answered or refused, so a refusal does not
  // shift the later responses onto the wrong texts.
  std::optional<std::string> param;
  if (!_queueUID.empty()) {
    param = std::move(_queueUID.front());
    _queueUID.pop_front();
  }
  if (!CheckCodeError(m)) return;
  engine::Log::Info("_onResponseRet:" + m.raw);
  if (_pickDownGoldCallBack && param) _pickDownGoldCallBack(*param);
}

void ConnectionCenter::ExChangeGhost(const std::string& uid, std::function<void()> callback) {
  engine::Log::Info("  ---------------- ExChangeGhost --- " + uid);
  _changeGhostCallback = std::move(callback);
  Send("room.roomHandler.exchangeGhost", Body({{"uid", uid}, {"roomId", Room::_roomId}}), &ConnectionCenter::OnExChangeGhost);
}

void ConnectionCenter::OnExChangeGhost(const Message& m) {
  if (!CheckCodeError(m)) return;
  if (_changeGhostCallback) _changeGhostCallback();
}

void ConnectionCenter::ReceiveItem(const std::string& uid, int logicId, int action, int itemId, int gold, int type,
                                   int uidother, int posId, DelegateMethod fun) {
  Json body = Body({{"uid", uid}, {"roomId", Room::_roomId}, {"logicId", Str(logicId)}, {"action", Str(action)},
                    {"itemId", Str(itemId)}, {"gold", Str(gold)}});
  // Unlike the single slots above, the callback travels with its entry, so several requests can be
  // under way with different callbacks. The entry goes in before the request is sent, and answers
  // take them from the front.
  _receiveItemQueue.emplace_back(type, uidother, itemId, posId, std::move(fun));
  if (type == 0)
    engine::Log::Info("send --- 0 " + Str(itemId) + " " + Str(posId) + "      -" + std::to_string(_receiveItemQueue.size()));
  Send("room.roomHandler.logicEvent", body, &ConnectionCenter::OnLogicEvent);
}

void ConnectionCenter::OnLogicEvent(const Message& m) {
  int count = IntOf(m.body, "count").value_or(0);
  if (_receiveItemQueue.empty()) return;
  STUTEMPINFO info = std::move(_receiveItemQueue.front());
  // Removed before the callback runs, so a callback that sends another item event finds the queue
  // in order.
  _receiveItemQueue.pop_front();
  if (info.type == 0)
    engine::Log::Info("Receive --- 0 " + Str(info.uidother) + " " + Str(info.itemId) + " " + Str(info.posId) + "      -" +
                      std::to_string(_receiveItemQueue.size()));
  // Without a callback the code is not checked either, so a refusal of such a request raises no
  // warning.
  if (!info.callback) return;
  bool passed = CheckCodeError(m);
  // The callback is told of refusals too, with passed false; count is 0 when the answer has none.
  info.callback(passed, count, info.type, info.uidother, info.itemId, info.posId);
}

// ------------------------------------------------------------------------------ relay

bool ConnectionCenter::Broadcast(std::string_view uid, std::optional<std::string_view> info) {
  UDPCom* udp = UDPCom::Instance();
  if (!udp) return false;
  const bool sent = udp->Send(RelayEnvelope::Build(uid, Room::_roomId, info));
  // Envelopes without a payload are sent like the others but left out of the counter and the
  // trace. The result says only whether the local send worked, not whether anyone received it.
  if (sent && info && !info->empty()) {
    engine::Counters::Get().AddSent();
    if (MatchTrace::On()) MatchTrace::Tx(uid, *info);
  }
  return sent;
}

void ConnectionCenter::Reflect(engine::TypeBuilder<ConnectionCenter>& t) {
  t.Field("_loginHide", &ConnectionCenter::_loginHide)
      .Field("_loadAni", &ConnectionCenter::_loadAni)
      .Field("_images", &ConnectionCenter::_images)
      .Method("HideLog", &ConnectionCenter::HideLog)
      .Method("OnCloseWarnNew", &ConnectionCenter::OnCloseWarnNew)
      .Method("LoginOver", &ConnectionCenter::LoginOver)
      .Method("OnUpenUpOver", &ConnectionCenter::OnUpenUpOver)
      .Method("ChangeColor", &ConnectionCenter::ChangeColor)
      .Method("ShowCoin", &ConnectionCenter::ShowCoin)
      .Method("OnApplicationQuit", &ConnectionCenter::OnApplicationQuit);
}

TB_REGISTER_COMPONENT(ConnectionCenter)
