// The client in its window under Xvfb with Mesa's software renderer, against the real local
// server: the client itself takes the screenshots (--screenshot), the tests read the PNG and
// the account the window writes beside it (FILE.json: where bodies, buttons, texts and images
// are), and check what a person would see there.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "integration/support/SessionRig.h"

using namespace tbit;
using Json = nlohmann::json;

namespace {

struct Rgb {
  float r, g, b;
};

/// A decoded screenshot.
struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  Json account;

  bool Load(const std::string& file) {
    int n = 0;
    unsigned char* p = stbi_load(file.c_str(), &width, &height, &n, 4);
    if (!p) return false;
    rgba.assign(p, p + static_cast<size_t>(width) * height * 4);
    stbi_image_free(p);
    account = Json::parse(ReadFile(file + ".json"), nullptr, false);
    return !account.is_discarded();
  }
  Rgb At(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }
  /// Pixels of the rectangle [x, y, w, h] (image pixels, top left) that `pick` accepts.
  template <class Pick>
  int Count(const Json& rect, const Pick& pick) const {
    int n = 0;
    for (int y = static_cast<int>(rect[1].get<float>()); y < rect[1].get<float>() + rect[3].get<float>(); ++y)
      for (int x = static_cast<int>(rect[0].get<float>()); x < rect[0].get<float>() + rect[2].get<float>(); ++x)
        n += pick(At(x, y));
    return n;
  }
  /// The UI element of `list` ("buttons", "texts", "images") whose path ends with `suffix`.
  const Json* Find(const char* list, const std::string& suffix) const {
    for (const Json& e : account[list])
      if (e["path"].get<std::string>().ends_with(suffix)) return &e;
    return nullptr;
  }
};

bool White(Rgb c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f; }

/// Same colour up to brightness (lighting and gradients scale it): the directions agree.
bool SameHue(Rgb a, Rgb b, float cosine = 0.995f) {
  float dot = a.r * b.r + a.g * b.g + a.b * b.b;
  float la = std::sqrt(a.r * a.r + a.g * a.g + a.b * a.b), lb = std::sqrt(b.r * b.r + b.g * b.g + b.b * b.b);
  return la > 0.05f && lb > 0.05f && dot / (la * lb) > cosine;
}

/// Pixels of the rectangle that differ between two shots of the same size.
int Changed(const Shot& a, const Shot& b, const Json& rect) {
  int n = 0, x0 = static_cast<int>(rect[0].get<float>()), y0 = static_cast<int>(rect[1].get<float>());
  for (int y = y0; y < y0 + rect[3].get<float>(); ++y)
    for (int x = x0; x < x0 + rect[2].get<float>(); ++x) {
      Rgb p = a.At(x, y), q = b.At(x, y);
      n += std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.1f;
    }
  return n;
}

Json Content(const std::string& file) { return Json::parse(ReadFile(std::string(TB_SOURCE_ROOT) + "/content/" + file)); }

Rgb ColourOf(const Json& c) { return {c[0].get<float>(), c[1].get<float>(), c[2].get<float>()}; }

/// Xvfb on a display number it picks itself, for the whole suite.
class Display {
 public:
  bool Start(const std::string& dir) {
    std::string out = dir + "/xvfb.out";
    pid_ = Spawn({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x720x24", "-nolisten", "tcp"}, {}, out);
    if (pid_ < 0) return false;
    // Xvfb writes the number when it accepts clients.
    return tbtest::WaitUntil(
        [&] {
          std::smatch m;
          std::string text = ReadFile(out);
          if (!std::regex_search(text, m, std::regex("(^|\n)([0-9]+)\n"))) return false;
          name = ":" + m[2].str();
          return true;
        },
        20s);
  }
  ~Display() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      WaitExit(pid_, 5s);
    }
  }
  std::string name;

 private:
  pid_t pid_ = -1;
};

/// One client binary in its window.
class WindowClient : public LiveClient {
 public:
  /// `shots`: file name in the client's folder and the moment (as --screenshot-at takes it).
  WindowClient(LocalServer& server, const std::string& display, const std::string& device,
               const std::vector<std::pair<std::string, std::string>>& shots, const std::vector<std::string>& extra)
      : LiveClient(server, "window", {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"},
                   [&](const std::string& folder, const std::string& log) {
                     std::vector<std::string> args = {TB_CLIENT_BINARY, "--clock", "real", "--device-id", device,
                                                      "--persistent-data", folder + "/data", "--streaming-assets",
                                                      server.StreamingAssets(), "--log", log, "--window", "1280x720",
                                                      "--quit-after", "90"};
                     for (auto& [name, when] : shots)
                       args.insert(args.end(), {"--screenshot", folder + "/" + name, "--screenshot-at", when});
                     args.insert(args.end(), extra.begin(), extra.end());
                     return args;
                   }) {}
  std::string File(const std::string& name) const { return base + "/" + name; }
  /// Waits for the client to write the screenshot, then reads it.
  bool Screenshot(const std::string& name, Shot& shot, double seconds) const {
    return WaitFor("Screenshot written " + File(name), seconds) && shot.Load(File(name));
  }
};

/// A suite with a local server and an Xvfb display, both for all its tests.
template <class Suite>
class DisplaySuite : public ServerSuite<Suite> {
 protected:
  using Base = ServerSuite<Suite>;
  static void SetUpTestSuite() {
    Base::SetUpTestSuite();
    display_ = new Display;
    displayUp_ = display_->Start(Base::server->dir.str());
  }
  static void TearDownTestSuite() {
    delete display_;
    Base::TearDownTestSuite();
  }
  void SetUp() override {
    Base::SetUp();
    if (!displayUp_) GTEST_FAIL() << "Xvfb did not start";
  }
  std::unique_ptr<WindowClient> Client(const std::string& device, const std::vector<std::pair<std::string, std::string>>& shots,
                                       const std::vector<std::string>& extra = {}) {
    return std::make_unique<WindowClient>(*Base::server, display_->name, device, shots, extra);
  }

  static inline Display* display_ = nullptr;
  static inline bool displayUp_ = false;
};

class WindowScreens : public DisplaySuite<WindowScreens> {};

}  // namespace

TEST_F(WindowScreens, LoginIntroShowsTheTitleOverABackgroundInATheme) {
  auto client = Client("win-login", {{"login.png", "Login+0.5"}});
  Shot shot;
  ASSERT_TRUE(client->Screenshot("login.png", shot, 30)) << client->Log();
  ASSERT_EQ(shot.account["scene"], "Login");
  EXPECT_EQ(shot.width, 1280);
  EXPECT_EQ(shot.height, 720);

  // The background is the themed picture: one of the four theme colours of the catalogue.
  Json sprites = Content("Resources/Sprites.json")["sprites"];
  Rgb below = shot.At(shot.width / 2, shot.height * 3 / 4);
  int themes = 0;
  for (int theme = 1; theme <= 4; ++theme)
    themes += SameHue(below, ColourOf(sprites["DynamicLoad/UIPicture_2.0/bg_main" + std::to_string(theme)]["color"]), 0.99f);
  EXPECT_EQ(themes, 1) << "background " << below.r << " " << below.g << " " << below.b;

  // The title is written in its rectangle, and nowhere below it.
  const Json* title = shot.Find("texts", "Login/Logo");
  ASSERT_NE(title, nullptr) << shot.account.dump(1);
  EXPECT_EQ((*title)["text"], "tilebrawl");
  int inside = shot.Count((*title)["rect"], White);
  Json under = (*title)["rect"];
  under[1] = under[1].get<float>() + under[3].get<float>();
  EXPECT_GT(inside, 2000) << "white title pixels";
  EXPECT_LT(shot.Count(under, White), inside / 20);
}

TEST_F(WindowScreens, LobbyShowsThePlayLabelOnItsButtonAndTheRoomWithStandsAndSkinHeads) {
  // One player looks at the lobby; another presses play by itself and waits in the room.
  auto looker = Client("win-lobby", {{"main.png", "MainUI+1.5"}});
  auto client = Client("win-room", {{"room.png", "log:AddPerson +1"}}, {"--autoplay-stay"});
  Shot main, room;
  ASSERT_TRUE(looker->Screenshot("main.png", main, 40)) << looker->Log();

  // The play button: its label's white pixels lie inside the button, around its middle.
  const Json* play = main.Find("buttons", "Main/Play");
  ASSERT_NE(play, nullptr) << main.account.dump(1);
  EXPECT_FALSE((*play)["text"].get<std::string>().empty());
  const Json& r = (*play)["rect"];
  int label = main.Count(r, White);
  EXPECT_GT(label, 60) << "label pixels in the play button";
  Json left = r, right = r;
  left[2] = r[2].get<float>() / 2;
  right[0] = r[0].get<float>() + r[2].get<float>() / 2;
  right[2] = r[2].get<float>() / 2;
  int l = main.Count(left, White), rr = main.Count(right, White);
  EXPECT_LT(std::abs(l - rr), label / 2) << "a centred label: " << l << " left, " << rr << " right";
  // The button is the themed picture, not a flat rectangle: its sprite is drawn.
  const Json* picture = main.Find("images", "Main/Play");
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE((*picture)["sprite"].get<std::string>().starts_with("DynamicLoad/UIPicture_2.0/btn_"));

  // In the room: the own stand is labelled with the player's name, and the skin heads are the
  // generated head pictures, drawn where the model says.
  ASSERT_TRUE(client->Screenshot("room.png", room, 30)) << client->Log();
  std::string log = client->Log();
  ASSERT_LT(log.find("ShowRoomWin"), log.find("Screenshot written " + client->File("room.png"))) << log;
  int heads = 0;
  for (const Json& image : room.account["images"]) {
    std::string sprite = image["sprite"];
    if (!sprite.starts_with("DynamicLoad/Head_2.0/")) continue;
    int w = 0, h = 0, n = 0;
    unsigned char* png = stbi_load((std::string(TB_SOURCE_ROOT) + "/content/Resources/" + sprite + ".png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr) << sprite;
    // The face in the middle of the picture.
    const unsigned char* p = png + (static_cast<size_t>(h / 2) * w + w / 2) * 4;
    Rgb face{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    stbi_image_free(png);
    const Json& ir = image["rect"];
    Rgb drawn = room.At(static_cast<int>(ir[0].get<float>() + ir[2].get<float>() / 2), static_cast<int>(ir[1].get<float>() + ir[3].get<float>() / 2));
    EXPECT_TRUE(SameHue(face, drawn, 0.99f)) << sprite << " drawn " << drawn.r << " " << drawn.g << " " << drawn.b;
    ++heads;
  }
  EXPECT_GE(heads, 1) << room.account.dump(1);
  auto account = AccountIn(log);
  ASSERT_TRUE(account);
  bool named = false;
  for (const Json& text : room.account["texts"])
    if (text["path"].get<std::string>().find("Stands/") != std::string::npos && text["text"].get<std::string>().find("Player") == 0)
      named = room.Count(text["rect"], White) > 40;
  EXPECT_TRUE(named) << "the own stand shows the player's name\n" << room.account.dump(1);
}

TEST_F(WindowScreens, MatchShowsTheLocalCharacterInItsSkinColourUnderTheMapsSkyAndATickingClock) {
  auto client = Client("win-match", {{"match1.png", "log:Room released+0.3"}, {"match2.png", "log:Room released+1.3"}}, {"--autoplay"});
  Shot a, b;
  ASSERT_TRUE(client->Screenshot("match1.png", a, 80)) << client->Log();
  ASSERT_TRUE(client->Screenshot("match2.png", b, 10)) << client->Log();
  ASSERT_EQ(a.account["scene"], "FightScene");

  // The sky: the top of the image has the colour of a map's sky material.
  Json materials = Content("Resources/Materials.json")["materials"];
  bool sky = false;
  Json maps = Content("maps.json")["maps"];
  for (const Json& map : maps)
    sky = sky || SameHue(a.At(a.width / 2, 2), ColourOf(materials["DynamicLoad/" + map["skyName"].get<std::string>()]["color"]));
  EXPECT_TRUE(sky) << "top " << a.At(a.width / 2, 2).r << " " << a.At(a.width / 2, 2).g << " " << a.At(a.width / 2, 2).b;

  // The local character: at its projected point the pixels have its skin's colour (lit or
  // shaded). A ghost shows no skin, and the room may make the local player its ghost: then one of
  // the robots this client drives is looked at instead.
  auto character = [&](const char* root) -> const Json* {
    for (const Json& body : a.account["bodies"])
      if (body["rootLayer"] == root && body["layer"] != "GHOST") return &body;
    return nullptr;
  };
  const Json* self = character("SELF");
  if (!self) self = character("AI");
  ASSERT_NE(self, nullptr) << a.account.dump(1);
  Rgb skin = ColourOf(materials[(*self)["material"].get<std::string>()]["color"]);
  int matching = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx)
      matching += SameHue(a.At(static_cast<int>((*self)["point"][0].get<float>()) + dx, static_cast<int>((*self)["point"][1].get<float>()) + dy), skin);
  EXPECT_GE(matching, 13) << "of 25 pixels around the character, in " << skin.r << " " << skin.g << " " << skin.b;

  // A second later the HUD's clock reads differently: its digits, texts or pictures, changed
  // their pixels.
  int clockParts = 0, changed = 0;
  for (const char* list : {"texts", "images"})
    for (const Json& part : a.account[list]) {
      std::string path = part["path"];
      if (!path.starts_with("FightCanvas/") || path.find("Time/") == std::string::npos) continue;
      ++clockParts;
      changed += Changed(a, b, part["rect"]);
    }
  EXPECT_GE(clockParts, 1) << a.account.dump(1);
  EXPECT_GT(changed, 20) << "clock pixels that changed in a second";
}

TEST_F(WindowScreens, ClosingTheWindowEndsTheRunCleanlyAndKeepsTheSettings) {
  auto client = Client("win-close", {});
  ASSERT_TRUE(client->WaitFor("Scene loaded: MainUI", 40)) << client->Log();
  // The lobby writes the first-run sound settings as it starts.
  std::string prefsFile = client->base + "/data/playerprefs.json";
  ASSERT_TRUE(tbtest::WaitUntil([&] { return ReadFile(prefsFile).find("\"SOUND\"") != std::string::npos; }, 20s));
  // SDL turns the terminate signal into the same quit event as the window's close button.
  EXPECT_EQ(client->Quit(), 0) << client->Log();
  EXPECT_NE(client->Log().find("Window: closed"), std::string::npos) << client->Log();
  std::string prefs = ReadFile(prefsFile);
  EXPECT_FALSE(Json::parse(prefs, nullptr, false).is_discarded()) << prefs;
  EXPECT_NE(prefs.find("\"SOUND\""), std::string::npos) << prefs;
}

TEST_F(WindowScreens, WithoutADisplayTheClientSaysSoOnceAndRunsHeadless) {
  LiveClient client(*server, "nodisplay", {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
                    [&](const std::string& folder, const std::string& log) {
                      return std::vector<std::string>{TB_CLIENT_BINARY, "--quit-after", "60", "--persistent-data", folder + "/data",
                                                      "--log", log, "--streaming-assets", server->StreamingAssets()};
                    });
  // The log-in runs on: its account line comes from frames of the headless loop.
  ASSERT_TRUE(client.WaitFor(kAccountLine, 30)) << client.Log();
  // A headless run ends on the terminate signal as at the end of its time.
  EXPECT_EQ(client.Quit(), 0);
  std::string log = client.Log();
  EXPECT_EQ(CountOf(log, "running headless"), 1) << log;
  EXPECT_NE(log.find("Scene loaded: Login"), std::string::npos);
  EXPECT_NE(log.find("Quit on SIGTERM"), std::string::npos) << log;
}

namespace {

/// Replays in the window: a short match recorded here, then played back with no server.
class WindowReplay : public DisplaySuite<WindowReplay> {
 public:
  static std::vector<std::string> ServerSettings() { return {"TB_MATCH_SECONDS=15"}; }
};

/// Seconds left on the HUD's clock, read from its digit pictures; -1 when it shows none.
int ClockSeconds(const Shot& shot) {
  std::map<std::string, int> digits;
  for (const Json& image : shot.account["images"]) {
    const std::string path = image["path"], sprite = image.value("sprite", "");
    const std::string prefix = "DynamicLoad/Number_2.0/time_r_";
    if (path.starts_with("FightCanvas/Time/") && sprite.starts_with(prefix) && sprite.size() == prefix.size() + 1 &&
        std::isdigit(static_cast<unsigned char>(sprite.back())))
      digits[path.substr(17)] = sprite.back() - '0';
  }
  if (!digits.count("Minutes") || !digits.count("Tens") || !digits.count("Seconds")) return -1;
  return (digits["Lead"] * 10 + digits["Minutes"]) * 60 + digits["Tens"] * 10 + digits["Seconds"];
}

/// Presses `key` in the client's window, as a person at the keyboard would (XTEST).
void PressKey(const std::string& display, const std::string& key) {
  pid_t pid = Spawn({"xdotool", "search", "--name", "^tilebrawl$", "windowfocus", "key", key}, {"DISPLAY=" + display}, "");
  ASSERT_EQ(WaitExit(pid, 10s), 0) << "xdotool key " << key;
}

/// The match time of the control's log line `what` ("replay: paused at match time 5.51 s").
double MatchTimeIn(const std::string& log, const std::string& what) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(log, m, std::regex(what + " at match time ([0-9.]+) s"))) << log;
  return m.empty() ? -1 : std::stod(m[1].str());
}

}  // namespace

TEST_F(WindowReplay, AReplayPausesSeeksFollowsAndEndsOnTheRecordedClockRankingAndDiagnostics) {
  const std::string trace = server->dir.str() + "/recorded.jsonl";
  {
    LiveClient recorder(*server, "win-replay-rec", {"--autoplay", "--matches", "1", "--record", trace}, 120);
    ASSERT_TRUE(recorder.WaitFor("OnGameEndCallBack", 90)) << recorder.Log();
  }
  // The recorded match: its length and when its clock started, in match time (from the roster).
  double anchor = -1, clockStart = -1;
  int length = 0;
  Json ranking;
  for (const std::string& line : [&] {
         std::vector<std::string> lines;
         std::istringstream in(ReadFile(trace));
         for (std::string l; std::getline(in, l);) lines.push_back(l);
         return lines;
       }()) {
    const Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded()) continue;
    if (j["k"] == "push" && j["route"] == "onGameStart") length = j["body"]["time"].get<int>();
    if (j["k"] == "roster" && anchor < 0) anchor = j["t"].get<double>();
    if (j["k"] == "push" && j["route"] == "onTimeStart") clockStart = j["t"].get<double>() - anchor;
    if (j["k"] == "end") ranking = j["ranking"];
  }
  ASSERT_GT(length, 0);
  ASSERT_GE(clockStart, 0);
  ASSERT_EQ(ranking.size(), 6u);

  auto client = Client("win-replay", {{"playing.png", "log:Room released+1"},
                                      {"paused1.png", "log:replay: paused+1"},
                                      {"paused2.png", "log:replay: paused+2.5"},
                                      {"seeked.png", "log:replay: seek done+0.2"},
                                      {"back.png", "log:replay: seek back done+0.2"},
                                      {"end.png", "log:replay: over+0.5"}},
                       {"--replay", trace});
  Shot playing, paused1, paused2, seeked;
  ASSERT_TRUE(client->Screenshot("playing.png", playing, 60)) << client->Log();
  PressKey(display_->name, "F3");
  PressKey(display_->name, "space");
  ASSERT_TRUE(client->Screenshot("paused1.png", paused1, 20)) << client->Log();
  ASSERT_TRUE(client->Screenshot("paused2.png", paused2, 20)) << client->Log();
  PressKey(display_->name, "Right");
  ASSERT_TRUE(client->Screenshot("seeked.png", seeked, 30)) << client->Log();
  // Back 5 s: the match is played again from its start at full speed, and stays paused there.
  PressKey(display_->name, "Left");
  Shot back;
  ASSERT_TRUE(client->Screenshot("back.png", back, 60)) << client->Log();
  // Tab hands the camera to the next player of the room, after the recorded player.
  PressKey(display_->name, "Tab");
  ASSERT_TRUE(client->WaitFor("replay: following ", 10)) << client->Log();
  // At 4x to the end: the end screen with the recorded ranking, held still.
  PressKey(display_->name, "plus");
  PressKey(display_->name, "plus");
  PressKey(display_->name, "space");
  Shot end;
  ASSERT_TRUE(client->Screenshot("end.png", end, 60)) << client->Log();
  for (size_t i = 0; i < ranking.size(); ++i) {
    const Json* gold = end.Find("texts", "End/People/" + std::to_string(i) + "/Money/Text");
    ASSERT_NE(gold, nullptr) << end.account.dump(1);
    EXPECT_EQ((*gold)["text"], std::to_string(ranking[i]["gold"].get<int>())) << "place " << i + 1;
  }
  const std::string log = client->Log();
  EXPECT_EQ(CountOf(log, "replay: speed 4x"), 1) << log;
  EXPECT_EQ(CountOf(log, "Scene loaded: MainUI"), 0) << "a replay never goes to the lobby";
  std::smatch self, followed;
  ASSERT_TRUE(std::regex_search(log, self, std::regex("replay: [^\n]*, as ([0-9]+)\n")));
  ASSERT_TRUE(std::regex_search(log, followed, std::regex("replay: following ([0-9]+)")));
  EXPECT_NE(followed[1].str(), self[1].str());

  // The clock shows what it showed in the recorded match at the replayed time: the match's
  // length less the whole seconds since its clock started.
  const double pausedAt = MatchTimeIn(log, "replay: paused"), seekedTo = MatchTimeIn(log, "replay: seek done");
  const auto expected = [&](double matchTime) { return length - static_cast<int>(matchTime - clockStart); };
  for (auto [shot, at] : {std::pair{&paused1, pausedAt}, std::pair{&paused2, pausedAt}, std::pair{&seeked, seekedTo}}) {
    const int shown = ClockSeconds(*shot);
    EXPECT_GE(shown, expected(at) - 1) << "at match time " << at;
    EXPECT_LE(shown, expected(at) + 1) << "at match time " << at;
  }
  EXPECT_EQ(ClockSeconds(paused1), ClockSeconds(paused2)) << "the paused clock stands still";
  EXPECT_NEAR(seekedTo - pausedAt, 5, 0.1) << "the seek moved 5 s";
  const double backTo = MatchTimeIn(log, "replay: seek back done");
  EXPECT_NEAR(backTo, seekedTo - 5, 0.1);
  EXPECT_GE(ClockSeconds(back), expected(backTo) - 1);
  EXPECT_LE(ClockSeconds(back), expected(backTo) + 1);
  EXPECT_GE(ClockSeconds(playing), ClockSeconds(paused1));

  // F3 put the diagnostics over the match: frame rate and split, the relay's records and a line
  // per replayed character.
  const Json* overlay = paused1.Find("texts", "Diagnostics/Panel/Text");
  ASSERT_NE(overlay, nullptr) << paused1.account.dump(1);
  const std::string lines = (*overlay)["text"];
  EXPECT_TRUE(std::regex_search(lines, std::regex("[0-9.]+ fps, frame [0-9.]+ ms: update [0-9.]+, physics [0-9.]+, drawing [0-9.]+")))
      << lines;
  EXPECT_TRUE(std::regex_search(lines, std::regex("relay records 0/s out, [0-9]+/s in; dropped [0-9]+ stale, [0-9]+ late")))
      << lines;
  EXPECT_EQ(CountOf(lines, " ago, drawn "), 6) << lines;
  EXPECT_EQ(playing.Find("texts", "Diagnostics/Panel/Text"), nullptr) << "hidden until F3";
}
