#pragma once
// The client settings read from "Config.json" at start-up.
#include <string>

class VertionConfig {
 public:
  /// The settings of the run, created on first use.
  static VertionConfig& Instance();

  /// Applies the text of a settings file: a JSON object whose known keys replace the values
  /// here. A key of the wrong JSON type keeps its value, with a log line. False (nothing
  /// changed, a log line) when the text is not a JSON object.
  bool Read(const std::string& text);

  /// Version label shown on the log-in screen ("VersionShow").
  std::string vertionshow;
  /// Game server (gate) address ("IP").
  std::string ip;
  /// Game server (gate) port ("PORT").
  int port = 2010;
  /// The local resource version shipped with the client ("VersionRes1".."VersionRes3").
  int v1 = 0;
  int v2 = 0;
  int v3 = 0;
  /// Analytics: the collector's URL ("AnalyticsUrl"; empty keeps the events in the persistent
  /// data folder), the application key ("AnalyticsKey") and the channel label ("AnalyticsChannel").
  std::string analyticsUrl;
  std::string analyticsKey;
  std::string analyticsChannel;
};
