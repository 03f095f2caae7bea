/*
 * Process-wide settings and host queries. The Application getters for paths and headless mode,
 * Quit and the device id go through the current World, so they need a live one; frame rate, screen
 * size and the sleep flag are plain globals that outlast any World.
 */
#include "engine/Application.h"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "engine/Log.h"
#include "engine/World.h"

namespace engine {
namespace {
// -1 means unset; the virtual clock then steps 1/60 s.
int gTargetFrameRate = -1;
int gScreenWidth = 1920, gScreenHeight = 1080;
bool gNeverSleep = false;
}  // namespace

namespace Application {
std::string streamingAssetsPath() { return World::Current().options().streamingAssetsPath; }
std::string persistentDataPath() { return World::Current().options().persistentDataPath; }
std::string contentPath() { return World::Current().options().contentRoot; }
void SetTargetFrameRate(int fps) { gTargetFrameRate = fps; }
int targetFrameRate() { return gTargetFrameRate; }
void Quit() { World::Current().RequestQuit(); }
bool isHeadless() { return World::Current().options().headless; }
}  // namespace Application

namespace SystemInfo {
std::string deviceUniqueIdentifier() {
  const std::string& overridden = World::Current().options().deviceId;
  if (!overridden.empty()) return overridden;
  // The machine id with the user id: stable across runs, distinct per user.
  std::string machine;
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(path);
    // An empty file leaves the string empty, so the next path is tried, and after both the host
    // name.
    if (in && std::getline(in, machine) && !machine.empty()) break;
  }
  if (machine.empty()) {
    char host[256] = {};
    // One byte is held back because a truncated name may come without a terminator; the zeroed
    // last byte supplies it.
    gethostname(host, sizeof host - 1);
    machine = host;
  }
  size_t h = std::hash<std::string>{}(machine + ":" + std::to_string(getuid()));
  // Sixteen hex digits plus the terminator: a hash of 0x1f gives 000000000000001f.
  char text[17];
  std::snprintf(text, sizeof text, "%016zx", h);
  return text;
}
}  // namespace SystemInfo

namespace Screen {
int width() { return gScreenWidth; }
int height() { return gScreenHeight; }
void SetSize(int w, int h) {
  gScreenWidth = w;
  gScreenHeight = h;
}
void SetNeverSleep() { gNeverSleep = true; }
bool neverSleep() { return gNeverSleep; }
}  // namespace Screen

void CollectGarbage() {}

}  // namespace engine
