#pragma once
// Command line of the executable and the run loop around the engine.
#include <optional>
#include <string>

#include "engine/World.h"
#include "window/Gallery.h"
#include "platform/NetImpairment.h"
#include "window/Window.h"

namespace tb::app {

struct Options {
  engine::EngineOptions engine;
  std::optional<long> frames;          ///< quit after this many frames
  std::optional<double> quitAfter;     ///< quit after this many seconds of game clock
  std::string logFile;
  std::string recordFile;     ///< match trace (JSON lines); empty = none
  std::string replayFile;     ///< match trace to replay with no server; empty = none
  tb::NetImpairment net;      ///< delay, jitter and loss of the client's own outgoing traffic
  bool autoplay = false;      ///< the local player plays by itself (app/Autoplay)
  int autoplayPlayers = 1;    ///< players in the room before autoplay readies
  bool autoplayStay = false;  ///< autoplay joins a room but never readies
  int matches = 0;            ///< with autoplay: end the run after this many matches (0: no end)
  bool checkUpdate = false;   ///< after log-in, update the downloadable files from the resource server
  double giveUpAfter = 300;   ///< seconds without a game server that end the run (0: never)
  WindowOptions window;       ///< size and screenshots of the window front end
  GalleryOptions gallery;     ///< the model viewer or the portrait maker instead of the game
  bool help = false;
};

/// Parses the arguments; on a bad option fills `error` and answers nullopt.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
std::string Usage();
/// Exit codes of a run besides 0 (done) and 2 (bad options).
enum ExitCode { kExitStartFailed = 1, kExitNoServer = 3, kExitScreenshotMissing = 4 };

/// The whole program: parse, start the engine, load "Login", run the loop. Exit code.
int Run(int argc, char** argv);

}  // namespace tb::app
