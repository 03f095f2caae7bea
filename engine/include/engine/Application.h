#pragma once
// Application-wide facts: folders, frame rate, device id, quitting, the screen.
#include <string>

namespace engine {

namespace Application {
/// The streaming assets folder (Config.json, Config/*.json, bundles).
std::string streamingAssetsPath();
/// The persistent data folder (stored settings, downloads); may be empty in tests.
std::string persistentDataPath();
/// The content folder (Settings.json, Scenes/, Resources/).
std::string contentPath();
/// Frames per second the real clock aims for; -1 = as fast as possible (60 on the virtual clock).
void SetTargetFrameRate(int fps);
int targetFrameRate();
/// Ends the run after this frame; every live component gets OnApplicationQuit first.
void Quit();
bool isHeadless();
}  // namespace Application

namespace SystemInfo {
/// Stable per machine and user, unless the engine options override it.
std::string deviceUniqueIdentifier();
}  // namespace SystemInfo

namespace Screen {
int width();
int height();
void SetSize(int width, int height);
/// Keeps the screen awake (a no-op on desktops; kept so the game can ask for it).
void SetNeverSleep();
bool neverSleep();
}  // namespace Screen

/// Collects garbage in the original engine; here only a marker in the log.
void CollectGarbage();

}  // namespace engine
