/*
 * Turns the command line into an Options value and carries one run of the program from start to
 * exit code. Run parses first, sets up log, trace and network impairment, and then creates the
 * world. Portraits and gallery take over from there and return; otherwise it loads the Login
 * scene, puts the requested helper components on objects of their own and drives the frames, in a
 * window or in a plain loop. Both ways use the same keepRunning to decide whether to go on. After
 * the loop, control falls through to one shared ending that picks the status and saves.
 */
#include "Options.h"

#include <signal.h>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "Autoplay.h"
#include "GallerySkins.h"
#include "MatchReport.h"
#include "UpdateCheck.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/World.h"
#include "match/MatchTrace.h"
#include "session/ConnectionCenter.h"
#include "match/TracePlayer.h"
#include "window/Window.h"

namespace tb::app {
namespace {

// A variable that is set but empty counts as unset. With HOME=/home/u and no XDG_DATA_HOME the
// answer is /home/u/.local/share/tilebrawl; with neither it is a folder below the current
// directory.
std::string DefaultPersistentData() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/tilebrawl";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/tilebrawl";
  return ".tilebrawl";
}

// Accepts the text only when the number uses up all of it: 12x stops at the x and fails, as do an
// empty text, a leading space and a value too large for N. An unsigned N refuses a minus sign too.
// A failed call may still have changed out.
template <class N>
bool ParseNumber(const std::string& text, N& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end;
}

/// Seconds of match time the arrows move a replay.
constexpr double kReplaySeekSeconds = 5;

// The stop signal a headless run has received, 0 while none.
volatile std::sig_atomic_t gStopSignal = 0;

// Only stores the number, since little else is allowed inside a signal handler; the loop in Run
// looks at it between frames and does the logging and closing.
extern "C" void OnStopSignal(int signal) { gStopSignal = signal; }

// SIGTERM and SIGINT end a headless run after the current frame, the way its end of run does.
// The handler is good for one signal: a second one while the run winds down kills it.
void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

// Goes to standard output for --help and to the error stream after a bad option. Defaults and
// limits are written out by hand, so a change to the 300 s of giveUpAfter or to the 1 to 6
// players, for example, has to be repeated here.
std::string Usage() {
  return "usage: tilebrawl [options]\n"
         "  --headless               run without a window\n"
         "  --clock virtual|real     virtual advances in exact frames without sleeping (default real)\n"
         "  --frames N               quit after N frames\n"
         "  --quit-after SECONDS     quit after SECONDS of game clock\n"
         "  --content DIR            content folder (Settings.json, Scenes/, Resources/)\n"
         "  --streaming-assets DIR   streaming assets folder (default CONTENT/StreamingAssets)\n"
         "  --persistent-data DIR    stored settings and downloads (default $XDG_DATA_HOME/tilebrawl)\n"
         "  --device-id ID           device identifier to log in with\n"
         "  --seed N                 seed of the random source\n"
         "  --log FILE               the log file (default PERSISTENT-DATA/tilebrawl.log); the terminal gets\n"
         "                           progress, warnings and errors only\n"
         "  --record FILE            write a match trace (JSON lines) to FILE\n"
         "  --replay TRACE           play a recorded match trace back, with no server\n"
         "  --net-delay MS           hold every outgoing relay datagram MS milliseconds\n"
         "  --net-jitter MS          and up to MS milliseconds more or less, at random\n"
         "  --net-loss PERCENT       drop that share of the outgoing relay datagrams\n"
         "  --net-tcp                the same for the outgoing TCP packages (a lost one is sent again later)\n"
         "  --autoplay               the local player plays by itself, lobby and match\n"
         "  --autoplay-players N     autoplay readies once the room holds N players (1..6, default 1)\n"
         "  --autoplay-stay          autoplay joins a room but never readies\n"
         "  --matches N              autoplay N matches, a summary line each, then exit\n"
         "  --check-update           after log-in, fetch the files of newer versions from the resource server\n"
         "  --give-up-after SECONDS  end the run (status 3) after SECONDS without a game server (default 300,\n"
         "                           0: never); until then the client logs in again by itself\n"
         "  --window WxH             window size in pixels (default: the largest 16:9 that fits the display)\n"
         "  --screenshot FILE        write a PNG of the window (and FILE.json, what it shows where); repeatable\n"
         "  --screenshot-at WHEN     when to take the last --screenshot: SECONDS after start, SCENE+SECONDS\n"
         "                           after that scene loaded, or log:TEXT+SECONDS after the first log line\n"
         "                           holding TEXT (default 0: the first frame)\n"
         "  --gallery                the model viewer: every role in a row (Left, Right: the skins of one role;\n"
         "                           Up, Down: the clip)\n"
         "  --gallery-clip NAME      the clip the viewer starts with (default Run)\n"
         "  --gallery-items          the viewer shows the looks of the items, coins, boxes, bombs and effects\n"
         "                           as the match's camera sees them\n"
         "  --gallery-zoom K         ... from K times closer (default 1)\n"
         "  --gallery-effect NAME    the viewer's bodies see-through or glowing: see-through, glow\n"
         "  --render-portraits DIR   render every skin's head pictures from its model into DIR, then exit\n"
         "  --help                   this text\n"
         "In the window: left mouse or touch presses and drags (the joystick too), W A S D or the arrows\n"
         "steer, 1 and 2 use the items, Esc opens (and closes) the lobby's settings panel, F3 shows the diagnostics;\n"
         "in a replay Space pauses, + and - change the speed, left and right seek 5 s, Tab follows the next\n"
         "player. Closing the window quits like the end of a run: the server session is closed and the\n"
         "settings are kept. Headless, SIGTERM and SIGINT (Ctrl-C) end the run the same way.\n";
}

// Reads from left to right, so a repeated option overrides its earlier value, except --screenshot,
// which adds one. The comma expressions below set error and then return nullopt. Option and value
// are separate arguments: --frames=5 is an unknown option.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options o;
  o.engine.clock = engine::ClockMode::Real;
  o.engine.headless = false;
  o.engine.persistentDataPath = DefaultPersistentData();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the following argument as it stands, even one that begins with a dash, which is how
    // --frames -5 reaches the range check. It moves i on, so the loop does not read the value as
    // an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--headless") {
      o.engine.headless = true;
    } else if (arg == "--clock") {
      if (!value(v)) return std::nullopt;
      if (v == "virtual") o.engine.clock = engine::ClockMode::Virtual;
      else if (v == "real") o.engine.clock = engine::ClockMode::Real;
      else return error = "--clock takes virtual or real", std::nullopt;
    } else if (arg == "--frames") {
      long n;
      if (!value(v)) return std::nullopt;
      // 0 is valid and differs from not given: the optional then holds 0, and the headless loop
      // ends before its first frame.
      if (!ParseNumber(v, n) || n < 0) return error = "--frames takes a whole number", std::nullopt;
      o.frames = n;
    } else if (arg == "--quit-after") {
      double s;
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, s) || s < 0) return error = "--quit-after takes seconds", std::nullopt;
      o.quitAfter = s;
    } else if (arg == "--content") {
      if (!value(o.engine.contentRoot)) return std::nullopt;
    } else if (arg == "--streaming-assets") {
      if (!value(o.engine.streamingAssetsPath)) return std::nullopt;
    } else if (arg == "--persistent-data") {
      if (!value(o.engine.persistentDataPath)) return std::nullopt;
    } else if (arg == "--device-id") {
      if (!value(o.engine.deviceId)) return std::nullopt;
      if (o.engine.deviceId.empty()) return error = "--device-id must not be empty", std::nullopt;
    } else if (arg == "--seed") {
      uint64_t seed;
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, seed)) return error = "--seed takes a whole number", std::nullopt;
      o.engine.seed = seed;
    } else if (arg == "--autoplay") {
      o.autoplay = true;
    } else if (arg == "--autoplay-players") {
      int n;
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, n) || n < 1 || n > 6) return error = "--autoplay-players takes 1 to 6", std::nullopt;
      o.autoplay = true;
      o.autoplayPlayers = n;
    } else if (arg == "--autoplay-stay") {
      o.autoplay = true;
      o.autoplayStay = true;
    } else if (arg == "--window") {
      if (!value(v)) return std::nullopt;
      // Splits at the first x: 1280x720 gives 1280 and 720, while 1280x720x2 leaves 720x2 as the
      // height and is refused. Without an x the test below stops before it reaches the substr
      // calls.
      size_t x = v.find('x');
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), o.window.width) ||
          !ParseNumber(v.substr(x + 1), o.window.height) || o.window.width < 64 || o.window.height < 64)
        return error = "--window takes WIDTHxHEIGHT, each 64 or more", std::nullopt;
    } else if (arg == "--screenshot") {
      ScreenshotRequest shot;
      if (!value(shot.file)) return std::nullopt;
      o.window.screenshots.push_back(shot);
    } else if (arg == "--screenshot-at") {
      if (!value(v)) return std::nullopt;
      // Belongs to the screenshot named last: in --screenshot a.png --screenshot-at 3 --screenshot
      // b.png, only a.png waits for second 3 and b.png keeps the default.
      if (o.window.screenshots.empty()) return error = "--screenshot-at follows a --screenshot", std::nullopt;
      if (!ParseScreenshotMoment(v, o.window.screenshots.back()))
        return error = "--screenshot-at takes SECONDS, SCENE+SECONDS or log:TEXT+SECONDS", std::nullopt;
    } else if (arg == "--gallery") {
      o.gallery.show = true;
    } else if (arg == "--gallery-clip") {
      if (!value(o.gallery.clip)) return std::nullopt;
      o.gallery.show = true;
    } else if (arg == "--gallery-items") {
      o.gallery.show = o.gallery.items = true;
    } else if (arg == "--gallery-zoom") {
      if (!value(v)) return std::nullopt;
      char* end = nullptr;
      o.gallery.zoom = std::strtof(v.c_str(), &end);
      // strtof leaves end at the start when it finds no number and at the first unread character
      // otherwise, so 2x is refused. The range is a negated test because NaN fails every
      // comparison and would slip through zoom < 0.1 || zoom > 20.
      if (end == v.c_str() || *end || !(o.gallery.zoom >= 0.1f && o.gallery.zoom <= 20))
        return error = "--gallery-zoom takes a number from 0.1 to 20", std::nullopt;
      o.gallery.show = o.gallery.items = true;
    } else if (arg == "--gallery-effect") {
      if (!value(o.gallery.effect)) return std::nullopt;
      // The viewer's Body ignores a name it does not know, so a misspelt effect has to be caught
      // here. The item view does not use the effect.
      if (o.gallery.effect != "see-through" && o.gallery.effect != "glow")
        return error = "--gallery-effect takes see-through or glow", std::nullopt;
      o.gallery.show = true;
    } else if (arg == "--render-portraits") {
      if (!value(o.gallery.portraitsDir)) return std::nullopt;
      if (o.gallery.portraitsDir.empty()) return error = "--render-portraits needs a folder", std::nullopt;
    } else if (arg == "--log") {
      if (!value(o.logFile)) return std::nullopt;
    } else if (arg == "--matches") {
      if (!value(v)) return std::nullopt;
      long n = 0;
      if (!ParseNumber(v, n) || n < 1) return error = "--matches takes a whole number of 1 or more", std::nullopt;
      o.matches = static_cast<int>(n);
      o.autoplay = true;
    } else if (arg == "--check-update") {
      o.checkUpdate = true;
    } else if (arg == "--give-up-after") {
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, o.giveUpAfter) || o.giveUpAfter < 0) return error = "--give-up-after takes seconds", std::nullopt;
    } else if (arg == "--replay") {
      if (!value(o.replayFile)) return std::nullopt;
      if (o.replayFile.empty()) return error = "--replay needs a trace file", std::nullopt;
    } else if (arg == "--net-delay" || arg == "--net-jitter" || arg == "--net-loss") {
      double n;
      if (!value(v)) return std::nullopt;
      // The three share one branch but not one range: loss is a percentage up to 100, the other
      // two are milliseconds up to 10000, so 150 is accepted as a delay and refused as a loss.
      const bool loss = arg == "--net-loss";
      if (!ParseNumber(v, n) || n < 0 || (loss && n > 100) || (!loss && n > 10000))
        return error = arg + (loss ? " takes a percentage, 0 to 100" : " takes milliseconds, 0 to 10000"), std::nullopt;
      (arg == "--net-delay" ? o.net.delayMs : arg == "--net-jitter" ? o.net.jitterMs : o.net.lossPercent) = n;
    } else if (arg == "--net-tcp") {
      o.net.tcp = true;
    } else if (arg == "--record") {
      if (!value(o.recordFile)) return std::nullopt;
      if (o.recordFile.empty()) return error = "--record needs a file", std::nullopt;
    } else {
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  return o;
}

int Run(int argc, char** argv) {
  std::string error;
  auto options = ParseOptions(argc, argv, error);
  if (!options) {
    std::cerr << "tilebrawl: " << error << "\n" << Usage();
    return 2;
  }
  if (options->help) {
    std::cout << Usage();
    return 0;
  }
  // The terminal is for people; the whole log goes to the file.
  engine::Log::SetForPeople(true);
  if (!options->logFile.empty()) {
    engine::Log::SetFile(options->logFile);
  } else {
    std::error_code ec;
    std::filesystem::create_directories(options->engine.persistentDataPath, ec);
    engine::Log::SetFile(options->engine.persistentDataPath + "/tilebrawl.log", true);
  }
  if (!options->recordFile.empty() && !MatchTrace::Open(options->recordFile)) return kExitStartFailed;

  tb::NetImpairment::Set(options->net);

  engine::World world(options->engine);
  // Portraits win over the gallery when both are asked for. Both return straight from here,
  // without the Login scene and without the closing steps at the end of this function.
  if (!options->gallery.portraitsDir.empty()) return RenderPortraits(world, options->gallery, SkinsForGallery());
  if (options->gallery.show)
    return RunGallery(world, options->gallery, SkinsForGallery(),
                      [&] { return !options->quitAfter || world.unscaledTime() < *options->quitAfter - 1e-9; }, options->window);
  // Made before the first scene, so each physics step it hands the recorded records to the relay
  // channel before the channel drains.
  engine::Ref<TracePlayer> replay;
  if (!options->replayFile.empty()) {
    replay = engine::GameObject::Create("TracePlayer")->AddComponent<TracePlayer>();
    if (!replay->Open(options->replayFile)) return kExitStartFailed;
    // In the window the replay holds still on its end screen; a run without one ends there.
    replay->quitAtEnd = options->engine.headless;
    // Keeps the component in a Ref and looks it up at each key, so a key that arrives after the
    // component is gone does nothing.
    options->window.replayKeys = [replay](ReplayKey key) {
      TracePlayer* player = replay.get();
      if (!player) return;
      switch (key) {
        case ReplayKey::Pause: player->TogglePause(); break;
        case ReplayKey::Faster: player->Faster(); break;
        case ReplayKey::Slower: player->Slower(); break;
        case ReplayKey::Back: player->Seek(-kReplaySeekSeconds); break;
        case ReplayKey::Forward: player->Seek(kReplaySeekSeconds); break;
        case ReplayKey::Follow: player->FollowNext(); break;
      }
    };
  }
  if (!world.LoadSceneNow("Login")) {
    // Nothing can run without it; the loader has logged why.
    std::cerr << "tilebrawl: the first scene \"Login\" could not be loaded (see the log, " << engine::Log::FilePath() << ")\n";
    return kExitStartFailed;
  }
  // A replay needs no local player, so --autoplay is dropped there. The driver must outlive scene
  // changes, because the same Autoplay handles lobby and match and keeps its state between them.
  if (options->autoplay && !replay) {
    engine::GameObject* driver = engine::GameObject::Create("Autoplay");
    engine::DontDestroyOnLoad(driver);
    Autoplay* autoplay = driver->AddComponent<Autoplay>();
    autoplay->players = options->autoplayPlayers;
    autoplay->stay = options->autoplayStay;
  }
  if (options->checkUpdate) {
    engine::GameObject* checker = engine::GameObject::Create("UpdateCheck");
    engine::DontDestroyOnLoad(checker);
    checker->AddComponent<UpdateCheck>()->terminal = options->engine.headless;
  }
  // Headless runs tell the terminal how their matches go; --matches ends the run.
  if (options->engine.headless || options->matches > 0) {
    engine::GameObject* reporter = engine::GameObject::Create("MatchReport");
    engine::DontDestroyOnLoad(reporter);
    MatchReport* report = reporter->AddComponent<MatchReport>();
    report->matches = options->matches;
    report->progress = options->engine.headless;
    // In a window the reporter quits when the last end screen has gone, headless with the last
    // summary. So --matches 2 in a window writes two summaries and no progress lines, and closes
    // after the second end screen.
    report->untilEndScreen = !options->engine.headless;
  }
  std::string tracedScene;
  bool gaveUp = false;
  // Asked before each frame of the headless loop and handed to the window as well. The trace is
  // handled before the limits are tested, so the lines of the last frame are flushed even when a
  // limit ends the run.
  auto keepRunning = [&] {
    if (MatchTrace::On()) {
      if (world.activeScene != tracedScene) MatchTrace::Scene(tracedScene = world.activeScene);
      MatchTrace::Flush();
    }
    if (options->frames && world.frameCount() >= *options->frames) return false;
    // Frame times add up with rounding errors: steps that should make exactly 10 s can stop a hair
    // below it, and without the 1e-9 the run would take one more frame.
    if (options->quitAfter && world.unscaledTime() >= *options->quitAfter - 1e-9) return false;
    if (options->giveUpAfter > 0 && ConnectionCenter::OfflineFor() >= options->giveUpAfter) return gaveUp = true, false;
    return true;
  };
  // Without a display the window front end declines and the same loop runs headless. (In the
  // window, SDL turns the stop signals into the window's close.)
  std::vector<ScreenshotRequest> untaken = options->window.screenshots;
  const bool windowed = !options->engine.headless && RunWindow(world, keepRunning, options->window, &untaken);
  if (!windowed) {
    CatchStopSignals();
    // Without a window there is nobody to close the end screen, so the replay has to end the run
    // itself. This matters when a windowed run finds no display, since the flag was set to false
    // above.
    if (replay) replay->quitAtEnd = true;
    while (!world.quitRequested() && !gStopSignal && keepRunning()) world.Frame();
    if (gStopSignal) engine::Log::Info(std::string("Quit on ") + (gStopSignal == SIGINT ? "SIGINT" : "SIGTERM"));
  }
  int status = 0;
  if (gaveUp) {
    engine::Log::Notice("tilebrawl: giving up after " + std::to_string(static_cast<int>(options->giveUpAfter)) +
                        " s without a game server (" + ConnectionCenter::OfflineReason() + ")");
    status = kExitNoServer;
  }
  for (const ScreenshotRequest& shot : untaken) {
    engine::Log::Notice("tilebrawl: screenshot " + shot.file + " was not taken: " +
                        (windowed ? "its moment did not come before the run ended" : "the run had no window"));
    // Giving up outranks a missing screenshot: the status stays 3, though each missing picture is
    // still logged.
    if (!status) status = kExitScreenshotMissing;
  }
  // Every end of a run closes the server session and keeps the settings.
  world.RequestQuit();
  // Code added after the loop should set status and go on to here, not return, or the settings
  // would not be saved nor the trace closed. The failed starts further up do return directly.
  engine::PlayerPrefs::Save();
  MatchTrace::Close();
  engine::Log::FlushRepeats();
  return status;
}

}  // namespace tb::app
