// The client in its window under Xvfb with Mesa's software renderer, against the real local
// server: the client itself takes the screenshots (--screenshot), the tests read the PNG and
// the account the window writes beside it (FILE.json: where bodies, buttons, texts and images
// are), and check what a person would see there.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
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

/// The pixels of a body: those of `rect` that differ from the background colour, moved so that
/// the bottom middle of their bounding box is the origin.
std::set<std::pair<int, int>> Silhouette(const Shot& shot, const Json& rect, Rgb background) {
  std::vector<std::pair<int, int>> in;
  int x0 = static_cast<int>(rect[0].get<float>()), y0 = static_cast<int>(rect[1].get<float>());
  for (int y = y0; y < y0 + rect[3].get<float>(); ++y)
    for (int x = x0; x < x0 + rect[2].get<float>(); ++x) {
      Rgb p = shot.At(x, y);
      if (std::fabs(p.r - background.r) + std::fabs(p.g - background.g) + std::fabs(p.b - background.b) > 0.08f) in.emplace_back(x, y);
    }
  std::set<std::pair<int, int>> out;
  if (in.empty()) return out;
  int left = in[0].first, right = left, bottom = in[0].second;
  for (auto [x, y] : in) left = std::min(left, x), right = std::max(right, x), bottom = std::max(bottom, y);
  for (auto [x, y] : in) out.emplace(x - (left + right) / 2, y - bottom);
  return out;
}

/// Pixels inside one of two silhouettes but not the other.
size_t Unshared(const std::set<std::pair<int, int>>& a, const std::set<std::pair<int, int>>& b) {
  size_t both = 0;
  for (const auto& p : a) both += b.count(p);
  return a.size() + b.size() - 2 * both;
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

class WindowScreens : public DisplaySuite<WindowScreens> {
 public:
  /// Short matches, so that one can be played to its end screen.
  static std::vector<std::string> ServerSettings() { return {"TB_MATCH_SECONDS=20"}; }
};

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
  // The own model stands in front of the row of skin heads and may hide some of them: a head
  // shows its picture or, behind the model, the colour of the skin in use.
  std::smatch inUse;
  ASSERT_TRUE(std::regex_search(log, inUse, std::regex("AddPerson \\S+ stand 0 role (\\d+) skin (\\d+)"))) << log;
  const Json role = Content("StreamingAssets/Config/SkinConfig.json")["Roles"][std::stoi(inUse[1])];
  std::string ownMaterial;
  for (int k = 1; k <= 6; ++k)
    if (role["id_" + std::to_string(k)] == std::stoi(inUse[2])) ownMaterial = "DynamicLoad/" + role["mat_" + std::to_string(k)].get<std::string>();
  ASSERT_FALSE(ownMaterial.empty()) << inUse[0];
  const Rgb own = ColourOf(Content("Resources/Materials.json")["materials"][ownMaterial]["color"]);
  int heads = 0, visible = 0;
  for (const Json& image : room.account["images"]) {
    std::string sprite = image["sprite"];
    if (!sprite.starts_with("DynamicLoad/Head_2.0/")) continue;
    int w = 0, h = 0, n = 0;
    unsigned char* png = stbi_load((std::string(TB_SOURCE_ROOT) + "/content/Resources/" + sprite + ".png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr) << sprite;
    // The middle of the picture (the face; its mean colour, which scaling keeps) and the middle
    // of its rectangle on the screen.
    Rgb face{0, 0, 0};
    for (int y = h / 4; y < h * 3 / 4; ++y)
      for (int x = w / 4; x < w * 3 / 4; ++x) {
        const unsigned char* p = png + (static_cast<size_t>(y) * w + x) * 4;
        face = {face.r + p[0] / 255.0f, face.g + p[1] / 255.0f, face.b + p[2] / 255.0f};
      }
    stbi_image_free(png);
    const Json& ir = image["rect"];
    Rgb drawn{0, 0, 0};
    int x0 = static_cast<int>(ir[0].get<float>() + ir[2].get<float>() / 4), y0 = static_cast<int>(ir[1].get<float>() + ir[3].get<float>() / 4);
    for (int y = y0; y < y0 + static_cast<int>(ir[3].get<float>() / 2); ++y)
      for (int x = x0; x < x0 + static_cast<int>(ir[2].get<float>() / 2); ++x) {
        Rgb c = room.At(x, y);
        drawn = {drawn.r + c.r, drawn.g + c.g, drawn.b + c.b};
      }
    const bool shown = SameHue(face, drawn, 0.99f);
    EXPECT_TRUE(shown || SameHue(own, drawn, 0.99f)) << sprite << " drawn " << drawn.r << " " << drawn.g << " " << drawn.b;
    visible += shown;
    ++heads;
  }
  EXPECT_GE(heads, 1) << room.account.dump(1);
  EXPECT_GE(visible, heads / 2) << "skin heads that show their picture";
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

  // The local character: around its projected point (the middle of its body) many pixels have
  // its skin's colour (lit or shaded); the rest of the body is its markings, belly, eyes and
  // snout. A ghost shows no skin, and the room may make the local player its ghost: then one of
  // the robots this client drives is looked at instead.
  // A body in a see-through material (hidden in grass, invisible, blinking) shows the ground
  // through it, not its colour.
  auto seeThrough = [](const Json& body) { return body["material"].get<std::string>().ends_with("_alpha"); };
  auto character = [&](const char* root) -> const Json* {
    for (const Json& body : a.account["bodies"])
      if (body["rootLayer"] == root && body["layer"] != "GHOST" && !seeThrough(body)) return &body;
    return nullptr;
  };
  // Of the robots, the one seen best (another may stand behind a wall or a box).
  // Pixels in the skin's colour in the square of side 2 * half + 1 around the body's point.
  auto skinPixels = [&](const Shot& shot, const Json& body, float half) {
    Rgb skin = ColourOf(materials[body["material"].get<std::string>()]["color"]);
    float px = body["point"][0], py = body["point"][1];
    return shot.Count(Json::array({px - half, py - half, 2 * half + 1, 2 * half + 1}), [&](Rgb c) { return SameHue(c, skin); });
  };
  const Json* self = nullptr;
  int matching = -1;
  for (const char* root : {"SELF", "AI"}) {
    for (const Json& body : a.account["bodies"]) {
      if (body["rootLayer"] != root || body["layer"] == "GHOST" || seeThrough(body)) continue;
      if (int n = skinPixels(a, body, 12); n > matching) self = &body, matching = n;
    }
    if (self) break;
  }
  ASSERT_NE(self, nullptr) << a.account.dump(1);
  EXPECT_GE(matching, 25) << "of 625 pixels around " << self->dump() << " in its skin's colour";

  // Every character in view shows its own skin's colour somewhere around its point: in the
  // first picture, or a second later for one that stood behind a box or a wall then.
  auto showsItsSkin = [&](const Shot& shot, const Json& body) { return skinPixels(shot, body, 15) >= 4; };
  for (const Json& body : a.account["bodies"]) {
    float x = body["point"][0], y = body["point"][1];
    if (body["layer"] == "GHOST" || seeThrough(body) || body["color"][3].get<float>() < 0.5f || x < 0 || y < 0 || x >= a.width ||
        y >= a.height)
      continue;
    bool shown = showsItsSkin(a, body);
    for (const Json& later : b.account["bodies"])
      if (!shown && later["path"] == body["path"] && later["material"] == body["material"]) shown = showsItsSkin(b, later);
    EXPECT_TRUE(shown) << body.dump();
  }

  // The local player stands in its ring: the ring's colour is found on screen, around the own
  // character (the ring lies on the ground, the point is the body's middle above it).
  const Json* own = character("SELF");
  std::cout << (own ? "the own character is in view: its ring is looked for\n" : "the own character is the ghost\n");
  if (own) {
    const Rgb ring{0.1f, 0.95f, 1.0f};
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        if (SameHue(a.At(x, y), ring, 0.998f)) sx += x, sy += y, ++n;
    ASSERT_GT(n, 15) << "ring pixels";
    float dx = static_cast<float>(sx / n) - (*own)["point"][0].get<float>(), dy = static_cast<float>(sy / n) - (*own)["point"][1].get<float>();
    EXPECT_LT(std::hypot(dx, dy), 40) << "the ring's middle lies " << dx << ", " << dy << " pixels from the own character";
  }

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

TEST_F(WindowScreens, OnceTheServerIsBackTheWarningPanelsRetryButtonLogsInAgain) {
  // The panel is taken while the client waits 16 s for its next try, so the press comes first.
  auto client = Client("win-retry", {{"warn.png", "log:logging in again in 16 s+0.5"}, {"back.png", "log:logged in again+2"}});
  ASSERT_TRUE(client->WaitFor("Scene loaded: MainUI", 40)) << client->Log();
  server->Stop();
  Shot warn;
  ASSERT_TRUE(client->Screenshot("warn.png", warn, 40)) << client->Log();
  const Json* retry = warn.Find("buttons", "Warn/Di/Close");
  ASSERT_NE(retry, nullptr) << warn.account.dump(1);
  EXPECT_EQ((*retry)["text"], "Retry");
  EXPECT_GT(warn.Count((*retry)["rect"], White), 40) << "the label is drawn on the button";
  const Json* text = warn.Find("texts", "Warn/Di/Text");
  ASSERT_NE(text, nullptr);
  EXPECT_NE((*text)["text"].get<std::string>().find("Network error, reason: cannot connect to"), std::string::npos) << *text;

  ASSERT_TRUE(server->Start()) << ReadFile(server->dir.str() + "/start.out");
  // A person's click in the middle of the button, through the X server.
  const Json& r = (*retry)["rect"];
  const int x = static_cast<int>(r[0].get<float>() + r[2].get<float>() / 2), y = static_cast<int>(r[1].get<float>() + r[3].get<float>() / 2);
  pid_t click = Spawn({"xdotool", "search", "--sync", "--name", "^tilebrawl$", "mousemove", "--window", "%1", std::to_string(x),
                       std::to_string(y), "click", "1"},
                      {"DISPLAY=" + display_->name}, client->base + "/xdotool.out");
  ASSERT_EQ(WaitExit(click, 20s), 0) << ReadFile(client->base + "/xdotool.out");
  ASSERT_TRUE(client->WaitFor("logged in again", 20)) << client->Log();
  const std::string log = client->Log();
  const size_t waiting = log.find("logging in again in 16 s"), pressed = log.find("retry pressed"), back = log.find("logged in again after");
  ASSERT_NE(pressed, std::string::npos) << log;
  EXPECT_LT(waiting, pressed);
  EXPECT_LT(pressed, back);
  EXPECT_EQ(log.find("logging in again in", waiting + 1), std::string::npos) << "the back-off did not have to try\n" << log;

  // The panel is gone and the lobby is back.
  Shot after;
  ASSERT_TRUE(client->Screenshot("back.png", after, 20)) << client->Log();
  EXPECT_EQ(after.Find("texts", "Warn/Di/Text"), nullptr) << after.account.dump(1);
  EXPECT_TRUE(client->WaitFor("Scene loaded: MainUI", 20, 2)) << client->Log();
}

TEST_F(WindowScreens, AScreenshotThatWasAskedForAndNotTakenIsNamedAtTheEndAndFailsTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* why;
  };
  const Case cases[] = {
      {"its moment never came", {"--window", "640x360"}, "its moment did not come before the run ended"},
      {"no window", {"--headless"}, "the run had no window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveClient client(*server, "untaken", {"DISPLAY=" + display_->name, "SDL_AUDIODRIVER=dummy"},
                      [&](const std::string& folder, const std::string& log) {
                        std::vector<std::string> args = {TB_CLIENT_BINARY, "--persistent-data", folder + "/data", "--log", log,
                                                         "--streaming-assets", server->StreamingAssets(), "--quit-after", "3",
                                                         "--screenshot", folder + "/taken.png", "--screenshot-at", "0.5",
                                                         "--screenshot", folder + "/never.png", "--screenshot-at", "log:no such line+0"};
                        args.insert(args.end(), c.args.begin(), c.args.end());
                        return args;
                      });
    EXPECT_EQ(WaitExit(client.pid, 30s), 4);
    client.pid = -1;
    const std::string out = ReadFile(client.base + "/stderr.txt");
    EXPECT_NE(out.find("tilebrawl: screenshot " + client.base + "/never.png was not taken: " + c.why), std::string::npos) << out;
    const bool windowed = c.args[0] == "--window";
    EXPECT_EQ(out.find("taken.png was not taken") == std::string::npos, windowed) << out;
  }
}

TEST_F(WindowScreens, AWindowPlayingItsMatchesShowsTheLastEndScreenBeforeTheRunEnds) {
  auto client = Client("win-matches", {{"end.png", "log:OnGameEndCallBack+1"}}, {"--autoplay", "--matches", "1", "--quit-after", "200"});
  Shot end;
  ASSERT_TRUE(client->Screenshot("end.png", end, 180)) << client->Log();
  EXPECT_EQ(end.account["scene"], "FightScene");
  EXPECT_NE(end.Find("texts", "End/People/0/Money/Text"), nullptr) << "the ranking of the end screen is up";
  EXPECT_EQ(WaitExit(client->pid, 30s), 0) << client->Log();
  client->pid = -1;
  const std::string log = client->Log();
  EXPECT_NE(log.find("UI_EndLoadingOpen"), std::string::npos) << "the run ended after the end screen closed";
}

TEST_F(WindowScreens, GalleryShowsTwelveRolesInTheirSkinColoursWithDistinctSilhouettesAndRunning) {
  auto client = Client("win-gallery", {{"gallery1.png", "2"}, {"gallery2.png", "2.1"}}, {"--gallery", "--gallery-clip", "Run"});
  Shot a, b;
  ASSERT_TRUE(client->Screenshot("gallery1.png", a, 30)) << client->Log();
  ASSERT_TRUE(client->Screenshot("gallery2.png", b, 10)) << client->Log();

  // One entry per role's model (two-mesh skins have two renderers at one point), left to right.
  std::map<std::string, const Json*> roles;
  for (const Json& body : a.account["bodies"]) {
    std::string path = body["path"];
    ASSERT_TRUE(path.starts_with("Gallery/")) << path;
    roles.emplace(path.substr(8, path.find('/', 8) - 8), &body);
  }
  ASSERT_EQ(roles.size(), 12u) << a.account.dump(1);
  std::vector<const Json*> row;
  for (auto& [name, body] : roles) row.push_back(body);
  std::sort(row.begin(), row.end(), [](const Json* l, const Json* r) { return (*l)["point"][0] < (*r)["point"][0]; });
  float spacing = ((*row.back())["point"][0].get<float>() - (*row.front())["point"][0].get<float>()) / 11;
  ASSERT_GT(spacing, 40) << "pixels between two bodies";
  auto rectOf = [&](const Json& body) {
    return Json::array({body["point"][0].get<float>() - spacing / 2, 0, spacing, a.height});
  };

  Json materials = Content("Resources/Materials.json")["materials"];
  Rgb background = a.At(2, 2);
  std::vector<std::set<std::pair<int, int>>> shapes;
  for (const Json* body : row) {
    Json rect = rectOf(*body);
    shapes.push_back(Silhouette(a, rect, background));
    EXPECT_GT(shapes.back().size(), 1500u) << (*body)["path"] << ": a body, not a speck";
    // The skin's colour covers a good part of the body (lit or shaded).
    Rgb skin = ColourOf(materials[(*body)["material"].get<std::string>()]["color"]);
    EXPECT_GT(a.Count(rect, [&](Rgb c) { return SameHue(c, skin); }), 300) << (*body)["path"];
    // Running: 0.1 s later the body's pixels have moved.
    EXPECT_GT(Changed(a, b, rect), 60) << (*body)["path"] << " did not move in 0.1 s";
  }
  // Any two outlines differ by more than a few pixels' edge: by whole ears, tails, snouts or builds.
  size_t least = SIZE_MAX;
  for (size_t i = 0; i < shapes.size(); ++i)
    for (size_t j = i + 1; j < shapes.size(); ++j) {
      size_t apart = Unshared(shapes[i], shapes[j]);
      least = std::min(least, apart);
      EXPECT_GT(apart, 600u) << (*row[i])["path"] << " and " << (*row[j])["path"] << " have nearly the same outline";
    }
  std::cout << "most similar pair of silhouettes: " << least << " pixels apart\n";
}

TEST_F(WindowScreens, SeeThroughBodiesShowOnlyTheirOuterSurfaceBlendedOnceAndGlowingOnesAGreenRim) {
  // One frame of the gallery three times over (the virtual clock makes it the same pose): as it
  // is, every body see-through, every body glowing.
  const std::vector<std::string> effects = {"", "see-through", "glow"};
  std::vector<std::unique_ptr<WindowClient>> clients;
  for (const std::string& effect : effects) {
    std::vector<std::string> args = {"--gallery", "--gallery-clip", "Idle", "--clock", "virtual"};
    if (!effect.empty()) args.insert(args.end(), {"--gallery-effect", effect});
    clients.push_back(Client("win-effect-" + (effect.empty() ? std::string("none") : effect), {{"shot.png", "2"}}, args));
  }
  std::vector<Shot> shots(effects.size());
  for (size_t i = 0; i < effects.size(); ++i) ASSERT_TRUE(clients[i]->Screenshot("shot.png", shots[i], 60)) << clients[i]->Log();
  const Shot &plain = shots[0], &seeThrough = shots[1], &glow = shots[2];
  ASSERT_EQ(plain.account["bodies"].size(), seeThrough.account["bodies"].size());
  const Rgb background = plain.At(2, 2);
  auto off = [&](Rgb c) { return std::fabs(c.r - background.r) + std::fabs(c.g - background.g) + std::fabs(c.b - background.b); };

  // A see-through body shows its nearest surface only, laid once over the background: a pixel
  // is the plain body's pixel and the background mixed in one share (the tint's alpha). Inner
  // parts showing through, or a surface laid twice, mix in other shares; a few seams, where two
  // parts cut into each other, may.
  std::vector<float> shares;
  for (int y = 0; y < plain.height; ++y)
    for (int x = 0; x < plain.width; ++x) {
      const Rgb p = plain.At(x, y), q = seeThrough.At(x, y);
      const float d[3] = {p.r - background.r, p.g - background.g, p.b - background.b};
      const float e[3] = {q.r - background.r, q.g - background.g, q.b - background.b};
      const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      if (dd < 0.15f * 0.15f) continue;  // too close to the background to tell a share
      shares.push_back((d[0] * e[0] + d[1] * e[1] + d[2] * e[2]) / dd);
    }
  ASSERT_GT(shares.size(), 20000u) << "the bodies' pixels";
  std::vector<float> sorted = shares;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const float alpha = sorted[sorted.size() / 2];
  EXPECT_NEAR(alpha, 0.45f, 0.03f) << "the see-through tint's alpha";
  const size_t off_share = std::count_if(shares.begin(), shares.end(), [&](float a) { return std::fabs(a - alpha) > 0.08f; });
  std::cout << "see-through pixels off the single blend: " << off_share << " of " << shares.size() << "\n";
  EXPECT_LT(off_share, shares.size() / 20) << "pixels that show more than the outer surface once";

  // Glowing: each body gets a rim in the glow colour, which the plain body never shows, and
  // keeps its own colours inside.
  const Rgb kGlow{0.3f, 1.0f, 0.35f};
  auto glowing = [&](Rgb c) { return std::fabs(c.r - kGlow.r) < 0.08f && std::fabs(c.g - kGlow.g) < 0.08f && std::fabs(c.b - kGlow.b) < 0.08f; };
  for (const Json& body : glow.account["bodies"]) {
    Json rect = Json::array({body["point"][0].get<float>() - 40, 0, 80, glow.height});
    const int rim = glow.Count(rect, glowing);
    EXPECT_GT(rim, 150) << body["path"];
    EXPECT_LT(plain.Count(rect, glowing), 10) << body["path"];
    int inside = 0, kept = 0;
    for (int y = 0; y < glow.height; ++y)
      for (int x = rect[0].get<int>(); x < rect[0].get<int>() + 80; ++x) {
        if (off(plain.At(x, y)) < 0.08f) continue;
        ++inside;
        const Rgb p = plain.At(x, y), q = glow.At(x, y);
        kept += std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) < 0.02f;
      }
    EXPECT_GT(kept, inside / 2) << body["path"] << ": " << rim << " rim pixels, " << kept << " of " << inside << " as they were";
  }
}

TEST_F(WindowScreens, GalleryRightArrowShowsTheSixSkinsOfTheFirstRoleEachInItsColour) {
  auto client = Client("win-gallery-skins", {{"skins.png", "log:Gallery: the skins of role 0+0.5"}}, {"--gallery"});
  ASSERT_TRUE(client->WaitFor("Gallery: every role", 30)) << client->Log();
  pid_t key = Spawn({"xdotool", "search", "--sync", "--name", "tilebrawl", "windowfocus", "--sync", "%1", "keydown", "Right", "sleep", "0.2",
                     "keyup", "Right"},
                    {"DISPLAY=" + display_->name}, client->File("xdotool.out"));
  ASSERT_GE(key, 0);
  ASSERT_EQ(WaitExit(key, 20s), 0) << ReadFile(client->File("xdotool.out"));
  Shot shot;
  ASSERT_TRUE(client->Screenshot("skins.png", shot, 20)) << client->Log();
  Json materials = Content("Resources/Materials.json")["materials"];
  std::set<std::string> models, colours;
  for (const Json& body : shot.account["bodies"]) {
    std::string path = body["path"];
    models.insert(path.substr(8, path.find('/', 8) - 8));
    Json rect = Json::array({body["point"][0].get<float>() - 40, body["point"][1].get<float>() - 60, 80, 120});
    Rgb skin = ColourOf(materials[body["material"].get<std::string>()]["color"]);
    EXPECT_GT(shot.Count(rect, [&](Rgb c) { return SameHue(c, skin); }), 200) << path;
    colours.insert(body["material"].get<std::string>());
  }
  EXPECT_EQ(models, (std::set<std::string>{"ui_r_cat_01", "ui_r_cat_02", "ui_r_cat_03", "ui_r_cat_04", "ui_r_cat_05", "ui_r_cat_06"}))
      << shot.account.dump(1);
  EXPECT_EQ(colours.size(), 6u);
}

TEST_F(WindowScreens, TheNextRoleArrowInTheRoomChangesTheOwnModelAndTheSkinHeadsAPersonSees) {
  auto client = Client("win-next", {{"before.png", "log:AddPerson +1.5"}, {"after.png", "log:AddPerson +8"}}, {"--autoplay-stay"});
  Shot before, after;
  ASSERT_TRUE(client->Screenshot("before.png", before, 40)) << client->Log();
  const Json* next = before.Find("buttons", "RoomWin/Right");
  ASSERT_NE(next, nullptr) << before.account.dump(1);
  ASSERT_EQ((*next)["text"], ">");
  // A person's click on ">", through the X server (held for a few frames, as a finger does),
  // well before the second picture is due (the lobby logs no line for a change of role).
  const Json& r = (*next)["rect"];
  pid_t click = Spawn({"xdotool", "search", "--sync", "--name", "tilebrawl", "mousemove", "--window", "%1",
                       std::to_string(static_cast<int>(r[0].get<float>() + r[2].get<float>() / 2)),
                       std::to_string(static_cast<int>(r[1].get<float>() + r[3].get<float>() / 2)), "mousedown", "1", "sleep", "0.2",
                       "mouseup", "1"},
                      {"DISPLAY=" + display_->name}, client->File("xdotool.out"));
  ASSERT_GE(click, 0);
  ASSERT_EQ(WaitExit(click, 20s), 0) << ReadFile(client->File("xdotool.out"));
  ASSERT_TRUE(client->Screenshot("after.png", after, 20)) << client->Log();

  // The skin heads are the next role's pictures now, and they look different.
  // Skin slot number -> its head picture ("UIRoot/RoomWin/SelfStand/Color/3/..."), per shot.
  auto heads = [](const Shot& shot) {
    std::map<std::string, const Json*> out;
    for (const Json& image : shot.account["images"]) {
      std::string path = image["path"];
      size_t at = path.find("SelfStand/Color/");
      if (at != std::string::npos && image["sprite"].get<std::string>().starts_with("DynamicLoad/Head_2.0/"))
        out[path.substr(at + 16, path.find('/', at + 16) - at - 16)] = &image;
    }
    return out;
  };
  auto was = heads(before), is = heads(after);
  ASSERT_EQ(is.size(), 6u) << after.account.dump(1);
  std::vector<Json> headRects;
  for (auto& [slot, image] : is) {
    ASSERT_TRUE(was.count(slot)) << slot;
    std::string sprite = (*image)["sprite"];
    EXPECT_TRUE(sprite.find("_dog_") != std::string::npos) << sprite;
    EXPECT_TRUE((*was[slot])["sprite"].get<std::string>().find("_cat_") != std::string::npos) << (*was[slot])["sprite"];
    const Json& rect = (*image)["rect"];
    EXPECT_GT(Changed(before, after, rect), rect[2].get<float>() * rect[3].get<float>() / 8) << "slot " << slot;
    headRects.push_back(rect);
  }
  // So does the own model: many pixels outside the heads changed.
  Json whole = Json::array({0, 0, after.width, after.height});
  int outside = Changed(before, after, whole);
  for (const Json& rect : headRects) outside -= Changed(before, after, rect);
  EXPECT_GT(outside, 3000) << "changed pixels outside the skin heads";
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

TEST_F(WindowScreens, WithoutASoundCardTheWindowSaysSoInOneLineAndRunsSilent) {
  // ALSA on a card no machine has: the device search fails as on a machine without sound.
  LiveClient client(*server, "nosound", {"DISPLAY=" + display_->name, "SDL_AUDIODRIVER=alsa", "AUDIODEV=hw:99,0"},
                    [&](const std::string& folder, const std::string& log) {
                      return std::vector<std::string>{TB_CLIENT_BINARY, "--quit-after", "60", "--window", "640x360",
                                                      "--persistent-data", folder + "/data", "--log", log,
                                                      "--streaming-assets", server->StreamingAssets()};
                    });
  ASSERT_TRUE(client.WaitFor("Scene loaded: MainUI", 40)) << client.Log();
  EXPECT_EQ(client.Quit(), 0);
  const std::string log = client.Log(), terminal = ReadFile(client.base + "/stderr.txt");
  EXPECT_EQ(CountOf(log, "Window: no sound card, running silent"), 1) << log.substr(0, 3000);
  EXPECT_EQ(CountOf(terminal, "no sound card"), 1) << terminal;
  EXPECT_EQ(CountOf(terminal, "ALSA lib"), 0) << terminal;
}

// ------------------------------------------------------------------ sound

namespace {

/// The sound a client's device played, as SDL's disk driver wrote it: 16-bit stereo frames.
struct Capture {
  int rate = 0;
  std::vector<int16_t> samples;

  bool Load(const std::string& file, int frameRate) {
    std::string bytes = ReadFile(file);
    rate = frameRate;
    samples.resize(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return !samples.empty();
  }
  double Seconds() const { return rate ? samples.size() / 2.0 / rate : 0; }
  /// The loudest sample between `from` and `to` seconds of output.
  int Peak(double from, double to) const {
    size_t a = std::min(samples.size(), static_cast<size_t>(std::max(0.0, from) * rate) * 2);
    size_t b = std::min(samples.size(), static_cast<size_t>(std::max(0.0, to) * rate) * 2);
    int peak = 0;
    for (size_t i = a; i < b; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
  }
};

/// A client's "Sound: CLIP at OUT s of output, game GAME s" lines.
struct Heard {
  std::string clip;
  double output, game;
};
std::vector<Heard> HeardIn(const std::string& log) {
  static const std::regex line(R"(Sound: (\S+) at ([0-9.]+) s of output, game ([0-9.]+) s)");
  std::vector<Heard> out;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    out.push_back({(*it)[1], std::stod((*it)[2]), std::stod((*it)[3])});
  return out;
}

/// One window client of a whole autoplayed match whose device is SDL's disk writer, with the
/// given stored sound switches.
class SoundClient : public LiveClient {
 public:
  SoundClient(LocalServer& server, const std::string& display, const std::string& device, bool effects, int matches)
      : LiveClient(server, "sound", {"DISPLAY=" + display, "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + Raw(server, device)},
                   [&](const std::string& folder, const std::string& log) {
                     // Music stays off so that what the file holds is the effects alone.
                     std::ofstream(folder + "/data/playerprefs.json")
                         << R"({"SOUND": 0.8, "MUSIC": 0.5, "HAVESOUND": )" << (effects ? 1 : 2) << R"(, "HAVEMUSIC": 2})";
                     return std::vector<std::string>{TB_CLIENT_BINARY, "--clock", "real", "--device-id", device,
                                                     "--persistent-data", folder + "/data", "--streaming-assets",
                                                     server.StreamingAssets(), "--log", log, "--window", "640x360",
                                                     "--autoplay", "--matches", std::to_string(matches),
                                                     "--quit-after", "300", "--record", folder + "/trace.jsonl"};
                   }),
        raw(Raw(server, device)),
        trace(base + "/trace.jsonl") {}
  static std::string Raw(LocalServer& server, const std::string& device) { return server.dir.str() + "/" + device + ".raw"; }
  std::string raw, trace;
};

class WindowSound : public DisplaySuite<WindowSound> {
 public:
  static std::vector<std::string> ServerSettings() { return {"TB_MATCH_SECONDS=30"}; }
};

}  // namespace

TEST_F(WindowSound, AMatchSoundsAtTheCountdownAndTheLocalCoinPickUpsAndIsSilentWithSoundOff) {
  ASSERT_TRUE(displayUp_);
  // The quiet one plays one match; the loud one plays on until its player has taken a coin (a
  // ghost takes none, so a match may pass without one), at most three matches.
  SoundClient loud(*server, display_->name, "sound-on", true, 3);
  SoundClient quiet(*server, display_->name, "sound-off", false, 1);
  EXPECT_EQ(WaitExit(quiet.pid, 150s), 0) << quiet.Log().substr(0, 3000);
  quiet.pid = -1;
  EXPECT_TRUE(loud.WaitFor("Sound: pick_gold", 250)) << "the local player took no coin in three matches";
  std::smatch rate;
  const std::string started = loud.Log();
  ASSERT_TRUE(std::regex_search(started, rate, std::regex("Window: sound through disk at ([0-9]+) Hz"))) << started.substr(0, 3000);
  // Half a second more of output (16-bit stereo frames), so the pick-up sound is in the file whole.
  for (const Heard& h : HeardIn(started)) {
    if (h.clip != "pick_gold") continue;
    EXPECT_TRUE(tbtest::WaitUntil(
        [&] { return std::filesystem::file_size(loud.raw) >= (h.output + 0.5) * std::stoi(rate[1]) * 4; }, 10s));
  }
  EXPECT_EQ(loud.Quit(), 0);
  const std::string log = loud.Log();
  Capture on, off;
  ASSERT_TRUE(on.Load(loud.raw, std::stoi(rate[1])));
  ASSERT_TRUE(off.Load(quiet.raw, std::stoi(rate[1])));

  // Every start the client logged is heard in the file at that place, and the file is silent
  // where nothing sounded (music is off), so sound and moment belong together.
  const std::vector<Heard> heard = HeardIn(log);
  ASSERT_FALSE(heard.empty()) << log.substr(0, 3000);
  constexpr int kAudible = 1000, kSilent = 8;
  EXPECT_LE(on.Peak(0, heard.front().output - 0.05), kSilent) << "before the first sound";
  for (const Heard& h : heard) {
    // The run ends on a signal: a sound started in its last moment is cut short.
    if (h.output + 0.2 > on.Seconds()) continue;
    EXPECT_GT(on.Peak(h.output, h.output + 0.15), kAudible) << h.clip << " at " << h.output;
  }

  // The countdown: started once, as the fight scene counts 3, before it counts 2.
  const size_t three = log.find("countdown 3"), two = log.find("countdown 2"), sound = log.find("Sound: countdown ");
  ASSERT_NE(sound, std::string::npos) << log.substr(0, 3000);
  EXPECT_LT(log.find("Scene loaded: FightScene"), sound);
  EXPECT_LT(three, sound);
  EXPECT_LT(sound, two);
  EXPECT_EQ(CountOf(log, "Sound: countdown "), CountOf(log, "Scene loaded: FightScene")) << "one countdown a match";

  // Coin pick-ups: each coin record the local player sent has a pick-up sound at its moment.
  const std::string uid = AccountIn(log) ? AccountIn(log)->uid : "";
  std::vector<double> taken;
  std::ifstream in(loud.trace);
  for (std::string line; std::getline(in, line);) {
    Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded() || j["k"] != "tx" || j["u"] != uid) continue;
    const std::string record = j["x"];
    if (std::regex_match(record, std::regex("e\\|[^|]*\\|1\\|" + uid + "\\|.*"))) taken.push_back(j["t"].get<double>());
  }
  ASSERT_FALSE(taken.empty()) << "the local player took no coin";
  for (double t : taken) {
    bool at = false;
    for (const Heard& h : heard) at = at || (h.clip == "pick_gold" && std::fabs(h.game - t) < 0.1);
    EXPECT_TRUE(at) << "no pick-up sound for the coin taken at " << t;
  }

  // With sound off the device ran just as long, and played nothing.
  EXPECT_GT(off.Seconds(), 20);
  EXPECT_EQ(off.Peak(0, off.Seconds()), 0);
  EXPECT_TRUE(HeardIn(quiet.Log()).empty()) << quiet.Log().substr(0, 2000);
}

// ------------------------------------------------------------------ screenshot tour

namespace {

/// Input as a person gives it: xdotool clicks and keys on the suite's X display.
class Person {
 public:
  explicit Person(std::string display) : display_(std::move(display)) {}
  /// A quick click (press and release at once) at the middle of `element`'s rectangle.
  bool Click(const Json& element) const {
    auto [x, y] = Middle(element);
    return Run({"xdotool", "mousemove", x, y, "click", "1"});
  }
  bool Key(const std::string& key) const { return Run({"xdotool", "key", key}); }
  /// Gives the keyboard focus to the root window, as turning to another program does.
  bool FocusElsewhere() const { return Run({"xdotool", "search", "--maxdepth", "0", "--name", "", "windowfocus", "%1"}); }
  /// A quick click that brings the client's window its focus on the way: the click of a person
  /// coming back from another program.
  bool ClickIntoFocus(const Json& element) const {
    auto [x, y] = Middle(element);
    return Run({"xdotool", "search", "--name", "^tilebrawl$", "windowfocus", "%1", "mousemove", x, y, "click", "1"});
  }

 private:
  bool Run(const std::vector<std::string>& args) const {
    pid_t pid = Spawn(args, {"DISPLAY=" + display_}, "");
    return pid > 0 && WaitExit(pid, 10s) == 0;
  }
  static std::pair<std::string, std::string> Middle(const Json& element) {
    const Json& r = element["rect"];
    return {std::to_string(static_cast<int>(r[0].get<float>() + r[2].get<float>() / 2)),
            std::to_string(static_cast<int>(r[1].get<float>() + r[3].get<float>() / 2))};
  }
  std::string display_;
};

bool Overlap(const Json& a, const Json& b) {
  const float ax = a[0].get<float>(), ay = a[1].get<float>(), aw = a[2].get<float>(), ah = a[3].get<float>();
  const float bx = b[0].get<float>(), by = b[1].get<float>(), bw = b[2].get<float>(), bh = b[3].get<float>();
  // Touching edges and a pixel of anti-aliasing are no overlap.
  return std::min(ax + aw, bx + bw) - std::max(ax, bx) > 1 && std::min(ay + ah, by + bh) - std::max(ay, by) > 1;
}

/// A panel (a picture at least four times the text's size) drawn after the text over all of it.
bool Covered(const Shot& shot, const Json& text) {
  const Json& ink = text["ink"];
  const float x = ink[0].get<float>(), y = ink[1].get<float>(), w = ink[2].get<float>(), h = ink[3].get<float>();
  for (const Json& image : shot.account["images"]) {
    if (!image.contains("order") || image["order"].get<int>() < text.value("order", 0)) continue;
    const Json& r = image["rect"];
    const float rx = r[0].get<float>(), ry = r[1].get<float>(), rw = r[2].get<float>(), rh = r[3].get<float>();
    if (rx <= x && ry <= y && rx + rw >= x + w && ry + rh >= y + h && rw * rh >= 4 * w * h) return true;
  }
  return false;
}

/// What a person would object to on any screen: a picture the catalogue names but the content
/// lacks, a plain white box where a picture belongs, texts running into each other or out of
/// their rectangles, markers off the window.
void CheckReadable(const Shot& shot, const std::string& name) {
  SCOPED_TRACE(name);
  static const Json sprites = Content("Resources/Sprites.json")["sprites"];
  for (const Json& image : shot.account["images"]) {
    const std::string sprite = image["sprite"];
    EXPECT_TRUE(sprites.contains(sprite)) << image["path"] << " " << sprite;
    EXPECT_TRUE(std::filesystem::exists(std::string(TB_SOURCE_ROOT) + "/content/Resources/" + sprite + ".png")) << sprite;
  }
  for (const Json& plain : shot.account["plain"]) {
    const Json& c = plain["color"];
    const bool whiteBox = c[0] > 0.85f && c[1] > 0.85f && c[2] > 0.85f && c[3] > 0.6f;
    const float area = plain["rect"][2].get<float>() * plain["rect"][3].get<float>();
    EXPECT_FALSE(whiteBox && area > 100) << "a white box without a picture: " << plain.dump();
  }
  // Texts a panel drawn later covers whole are out of sight (a window open over the lobby).
  std::vector<Json> texts;
  for (const Json& t : shot.account["texts"])
    if (t.contains("ink") && !Covered(shot, t)) texts.push_back(t);
  for (size_t i = 0; i < texts.size(); ++i) {
    const Json& t = texts[i];
    EXPECT_LE(t["ink"][2].get<float>(), t["rect"][2].get<float>() + 1) << "wider than its rectangle: " << t.dump();
    EXPECT_LE(t["ink"][3].get<float>(), t["rect"][3].get<float>() + 2) << "taller than its rectangle: " << t.dump();
    for (size_t j = i + 1; j < texts.size(); ++j) {
      EXPECT_FALSE(Overlap(t["ink"], texts[j]["ink"])) << t.dump() << "\n" << texts[j].dump();
    }
  }
  // A model standing on a UI element is drawn where it stands in the hierarchy: after a text
  // under it, it hides the text.
  for (const Json& model : shot.account["models"])
    for (const Json& t : texts)
      EXPECT_FALSE(t.value("order", 0) < model["after"].get<int>() && Overlap(t["ink"], model["rect"]))
          << "a model drawn over a text: " << model.dump() << "\n" << t.dump();
  for (const Json& image : shot.account["images"]) {
    if (image["path"].get<std::string>().find("Marker") == std::string::npos) continue;
    const Json& r = image["rect"];
    EXPECT_TRUE(r[0] >= -1 && r[1] >= -1 && r[0].get<float>() + r[2].get<float>() <= shot.width + 1 &&
                r[1].get<float>() + r[3].get<float>() <= shot.height + 1)
        << "a marker off the window: " << image.dump();
  }
}

std::vector<std::string> TextsUnder(const Shot& shot, const std::string& part) {
  std::vector<std::string> out;
  for (const Json& t : shot.account["texts"])
    if (t["path"].get<std::string>().find(part) != std::string::npos) out.push_back(t["text"]);
  return out;
}

class WindowTour : public DisplaySuite<WindowTour> {
 public:
  static std::vector<std::string> ServerSettings() { return {"TB_MATCH_SECONDS=20"}; }
};

}  // namespace

TEST_F(WindowTour, EveryScreenFromTheLogInToTheEndIsReadable) {
  ASSERT_TRUE(displayUp_);
  const std::vector<std::pair<std::string, std::string>> stops = {
      {"login.png", "Login+0.5"},          {"lobby.png", "MainUI+1.5"},
      {"shop.png", "log:ShowShop+0.8"},    {"skins.png", "log:SetShopPerson+0.8"},
      {"settings.png", "log:ShowSet+0.8"}, {"room.png", "log:ShowRoomWin+1.5"},
      {"intro.png", "log:Room released+0"}, {"start.png", "log:Room released+0.2"},
      {"fight-settings.png", "log:Match settings shown+0.5"}, {"match.png", "log:Room released+6"},
      {"end.png", "log:OnGameEndCallBack+1"}};
  WindowClient client(*server, display_->name, "tour", stops, {});
  Person person(display_->name);
  std::map<std::string, Shot> shots;
  auto take = [&](const std::string& name, double seconds) {
    EXPECT_TRUE(client.Screenshot(name, shots[name], seconds)) << name << "\n" << client.Log().substr(0, 3000);
    return !HasFailure();
  };
  // Presses `element` (or a key) until the log shows `effect`: an animation may still hold the
  // screen for a moment, as a person would find and press again.
  auto until = [&](const std::function<void()>& press, const std::string& effect) {
    for (int i = 0; i < 10; ++i) {
      press();
      if (client.WaitFor(effect, 1)) return true;
    }
    ADD_FAILURE() << "never saw " << effect << "\n" << client.Log().substr(0, 3000);
    return false;
  };
  auto button = [&](const std::string& shot, const std::string& path) {
    const Json* b = shots[shot].Find("buttons", path);
    EXPECT_NE(b, nullptr) << path << " in " << shot;
    return b ? *b : Json();
  };

  ASSERT_TRUE(take("login.png", 30));
  ASSERT_TRUE(take("lobby.png", 40));
  const Json shop = button("lobby.png", "Main/Shop"), play = button("lobby.png", "Main/Play");
  ASSERT_TRUE(until([&] { person.Click(shop); }, "ShowShop"));
  ASSERT_TRUE(take("shop.png", 10));
  const Json go = button("shop.png", "Warn/Go");
  ASSERT_TRUE(until([&] { person.Click(go); }, "SetShopPerson"));
  ASSERT_TRUE(take("skins.png", 10));
  const Json close = button("skins.png", "ShopWin/Close");
  ASSERT_TRUE(person.Click(close));
  ASSERT_TRUE(until([&] { person.Key("Escape"); }, "ShowSet"));
  ASSERT_TRUE(take("settings.png", 10));
  ASSERT_TRUE(person.Key("Escape"));
  ASSERT_TRUE(until([&] { person.Click(play); }, "ShowRoomWin"));
  ASSERT_TRUE(take("room.png", 10));
  const Json ready = button("room.png", "RoomWin/Ready");
  // Ready in one click, and that the click which gives the window its focus: nothing of it is lost.
  ASSERT_TRUE(person.FocusElsewhere());
  ASSERT_TRUE(person.ClickIntoFocus(ready));
  ASSERT_TRUE(client.WaitFor("Ready confirmed", 10)) << client.Log().substr(0, 3000);
  ASSERT_TRUE(take("intro.png", 60));
  ASSERT_TRUE(take("start.png", 10));
  // Esc opens the settings over the match, and closes them again.
  ASSERT_TRUE(until([&] { person.Key("Escape"); }, "Match settings shown"));
  ASSERT_TRUE(take("fight-settings.png", 10));
  ASSERT_TRUE(person.Key("Escape"));
  ASSERT_TRUE(take("match.png", 15));
  ASSERT_TRUE(take("end.png", 40));
  EXPECT_EQ(client.Quit(), 0);

  for (auto& [name, shot] : shots) CheckReadable(shot, name);

  // The lobby: the player's gold beside the coin picture.
  EXPECT_NE(shots["lobby.png"].Find("images", "Main/Coin"), nullptr);
  // Settings: both rows are labelled, and each toggle shows its state picture.
  const Shot& settings = shots["settings.png"];
  for (const char* row : {"Di/Sound/", "Di/Music/"}) {
    EXPECT_EQ(TextsUnder(settings, std::string(row) + "Label").size(), 1u) << row;
    const Json* state = settings.Find("images", std::string(row) + "On");
    ASSERT_NE(state, nullptr) << row;
    EXPECT_EQ((*state)["sprite"], "DynamicLoad/UIPicture_2.0/toggle_on");
  }
  // The match's settings panel: the same labelled rows with their state pictures, gone again
  // after the second Esc.
  const Shot& fight = shots["fight-settings.png"];
  EXPECT_EQ(fight.account["scene"], "FightScene");
  for (const char* row : {"SetWin/Di/Sound/", "SetWin/Di/Music/"}) {
    EXPECT_EQ(TextsUnder(fight, std::string(row) + "Label").size(), 1u) << row;
    const Json* state = fight.Find("images", std::string(row) + "On");
    ASSERT_NE(state, nullptr) << row;
    EXPECT_EQ((*state)["sprite"], "DynamicLoad/UIPicture_2.0/toggle_on");
    EXPECT_TRUE(TextsUnder(shots["match.png"], row).empty()) << row << " still shown";
  }
  // The skin page: six named skins, prices of those on sale beside coins.
  const Shot& skins = shots["skins.png"];
  std::vector<std::string> names;
  for (int i = 1; i <= 6; ++i) {
    auto name = TextsUnder(skins, "Middle/Color" + std::to_string(i) + "/Name");
    names.insert(names.end(), name.begin(), name.end());
    EXPECT_NE(skins.Find("images", "Middle/Color" + std::to_string(i) + "/Head"), nullptr) << i;
  }
  EXPECT_EQ(names.size(), 6u);
  EXPECT_FALSE(TextsUnder(skins, "/Price/Text").empty());
  EXPECT_EQ(skins.Find("images", "ShopWin/Middle/Image (1)"), nullptr) << "an empty price box before a skin is picked";
  // The room: the local player's stand is named, and the skin heads of the own stand show,
  // the selected one too (its frame does not cover it).
  const Shot& room = shots["room.png"];
  EXPECT_FALSE(TextsUnder(room, "OutStands/0/name").empty());
  int heads = 0;
  for (const Json& image : room.account["images"]) {
    const std::string path = image["path"], sprite = image["sprite"];
    if (path.find("SelfStand/Color/") == std::string::npos || !sprite.starts_with("DynamicLoad/Head_2.0/")) continue;
    int w = 0, h = 0, n = 0;
    unsigned char* png = stbi_load((std::string(TB_SOURCE_ROOT) + "/content/Resources/" + sprite + ".png").c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr) << sprite;
    const unsigned char* p = png + (static_cast<size_t>(h / 2) * w + w / 2) * 4;
    const Rgb face{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    stbi_image_free(png);
    const Json& r = image["rect"];
    const Rgb drawn = room.At(static_cast<int>(r[0].get<float>() + r[2].get<float>() / 2), static_cast<int>(r[1].get<float>() + r[3].get<float>() / 2));
    EXPECT_TRUE(SameHue(face, drawn, 0.99f)) << path << " covered: " << drawn.r << " " << drawn.g << " " << drawn.b;
    ++heads;
  }
  EXPECT_EQ(heads, 6) << "one head per skin slot";
  // The match start: the camera looks at the local player on the arena, so the middle of the
  // window lies on the arena, and the arena is clear of the ranking list on the left.
  const Shot& start = shots["start.png"];
  ASSERT_TRUE(start.account["arena"].is_array()) << start.account.dump(1).substr(0, 2000);
  const Json& arena = start.account["arena"];
  const float ax = arena[0].get<float>(), ay = arena[1].get<float>(), aw = arena[2].get<float>(), ah = arena[3].get<float>();
  EXPECT_GT(start.width / 2.0f, ax + aw * 0.05f) << arena;
  EXPECT_LT(start.width / 2.0f, ax + aw * 0.95f) << arena;
  EXPECT_GT(start.height / 2.0f, ay - ah * 0.05f) << arena;
  EXPECT_LT(start.height / 2.0f, ay + ah * 1.05f) << arena;
  // The end of the intro (the characters are released, the match panels come up): the whole
  // arena lies in the middle of the view, clear of the ranking list on its left.
  {
    const Shot& intro = shots["intro.png"];
    ASSERT_TRUE(intro.account["arena"].is_array()) << intro.account.dump(1).substr(0, 2000);
    const Json& a = intro.account["arena"];
    const float middleX = a[0].get<float>() + a[2].get<float>() / 2, middleY = a[1].get<float>() + a[3].get<float>() / 2;
    EXPECT_NEAR(middleX, intro.width / 2.0f, intro.width * 0.02f) << "the arena's projected extent " << a;
    EXPECT_NEAR(middleY, intro.height / 2.0f, intro.height * 0.03f) << "the arena's projected extent " << a;
    float right = 0;
    for (const Json& image : intro.account["images"])
      if (image["path"].get<std::string>().find("Ranking List/Head") != std::string::npos)
        right = std::max(right, image["rect"][0].get<float>() + image["rect"][2].get<float>());
    EXPECT_GT(right, 0) << "the ranking list is shown";
    EXPECT_GT(a[0].get<float>(), right) << "the arena's left edge is under the ranking list";
  }
  // No dark outline around every tile: the outline pass draws the outline layer only. Lines a
  // quarter of the tiles' brightness in the tiles' own hue are what such an outline leaves.
  const Rgb tile = ColourOf(Content("Resources/Materials.json")["materials"]["DynamicLoad/Map/tile"]["color"]);
  auto length = [](Rgb c) { return std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b); };
  for (const char* name : {"start.png", "match.png"}) {
    const Shot& shot = shots[name];
    if (!shot.account["arena"].is_array()) continue;
    const Json& a = shot.account["arena"];
    Json around = {a[0].get<float>() - 30, a[1].get<float>() - 30, a[2].get<float>() + 60, a[3].get<float>() + 60};
    const int lines = shot.Count(around, [&](Rgb c) { return SameHue(c, tile) && length(c) < 0.35f * length(tile); });
    EXPECT_LT(lines, 50) << name << ": dark tile-coloured outline pixels";
  }
  float listRight = 0;
  for (const Json& image : start.account["images"])
    if (image["path"].get<std::string>().find("Ranking List/Head") != std::string::npos)
      listRight = std::max(listRight, image["rect"][0].get<float>() + image["rect"][2].get<float>());
  EXPECT_GT(listRight, 0) << "the ranking list is shown";
  EXPECT_GT(ax + aw / 2, listRight) << "the arena's middle is under the ranking list";
  // The joystick lies clear of the ranking list, whose bottom rows it covered.
  for (const char* name : {"start.png", "match.png"}) {
    const Json* stick = shots[name].Find("images", "JoyStickPad/Base");
    ASSERT_NE(stick, nullptr) << name;
    for (const Json& image : shots[name].account["images"]) {
      if (image["path"].get<std::string>().find("Ranking List/Head") == std::string::npos) continue;
      EXPECT_FALSE(Overlap((*stick)["rect"], image["rect"])) << name << ": " << image["path"] << " under the joystick";
    }
  }
  // The end: every card has its place and a name as the room knows it.
  const Shot& end = shots["end.png"];
  const auto places = TextsUnder(end, "/Place/Text");
  const auto cardNames = TextsUnder(end, "/Name/Text");
  EXPECT_FALSE(places.empty());
  EXPECT_EQ(places.size(), cardNames.size());
  for (const std::string& n : cardNames) EXPECT_TRUE(n.starts_with("Robot") || n.starts_with("Player")) << n;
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
