/*
 * Overlays the settings held in memory with the values of a JSON text. Read first checks that the
 * whole text is an object, then hands each known key to a typed helper. A helper leaves its target
 * alone when the key is absent or unusable, so one bad value does not stop the others.
 */
#include "session/VertionConfig.h"

#include <climits>

#include "engine/Log.h"
#include "platform/Json.h"

VertionConfig& VertionConfig::Instance() {
  static VertionConfig instance;
  return instance;
}

namespace {

void ReadText(const tb::Json& obj, const char* key, std::string& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  if (it->is_string()) out = it->get<std::string>();
  else engine::Log::Error(std::string("Config.json: \"") + key + "\" must be a text; kept \"" + out + "\"");
}

void ReadInt(const tb::Json& obj, const char* key, int& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return;
  if (it->is_number_integer()) {
    // Read wide before narrowing: 3000000000 fails the range check and the old value stays,
    // instead of being cut to an int.
    long long n = it->get<long long>();
    if (n >= INT_MIN && n <= INT_MAX) {
      out = static_cast<int>(n);
      return;
    }
  }
  engine::Log::Error(std::string("Config.json: \"") + key + "\" must be an integer; kept " + std::to_string(out));
}

}  // namespace

bool VertionConfig::Read(const std::string& text) {
  // With exceptions turned off, broken text comes back as a discarded value, tested next.
  tb::Json obj = tb::Json::parse(text, nullptr, false);
  if (obj.is_discarded() || !obj.is_object()) {
    engine::Log::Error("Config.json is not a JSON object; the defaults stay");
    return false;
  }
  ReadText(obj, "VersionShow", vertionshow);
  ReadText(obj, "IP", ip);
  ReadInt(obj, "PORT", port);
  ReadInt(obj, "VersionRes1", v1);
  ReadInt(obj, "VersionRes2", v2);
  ReadInt(obj, "VersionRes3", v3);
  ReadText(obj, "AnalyticsUrl", analyticsUrl);
  ReadText(obj, "AnalyticsKey", analyticsKey);
  ReadText(obj, "AnalyticsChannel", analyticsChannel);
  return true;
}
