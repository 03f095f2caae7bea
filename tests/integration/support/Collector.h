#pragma once
// What the local server's analytics collector has stored, read from its database through
// server/tools/collector-events.js.
#include <string>
#include <vector>

#include "integration/support/SessionRig.h"
#include "platform/Json.h"

namespace tbit {

/// One stored analytics event; `params` keeps the client's member order and tells integers from reals.
struct CollectedEvent {
  std::string uid;  ///< of the account signed in from the event's device, "" when none
  std::string device;
  std::string appKey;
  std::string channel;
  std::string name;
  tb::Json params;
};

/// Every event the server's collector has stored, oldest first.
inline std::vector<CollectedEvent> CollectorEvents(LocalServer& server) {
  const std::string out = server.dir.str() + "/collector-events.txt";
  pid_t pid = Spawn({"node", std::string(TB_SOURCE_ROOT) + "/server/tools/collector-events.js", "--data", server.dir.str() + "/data"},
                    {}, out);
  std::vector<CollectedEvent> events;
  if (pid < 0 || WaitExit(pid, std::chrono::seconds(30)) != 0) return events;
  std::istringstream lines(ReadFile(out));
  for (std::string line; std::getline(lines, line);) {
    tb::Json j = tb::Json::parse(line, nullptr, false);
    if (!j.is_object()) continue;
    events.push_back({j.value("uid", ""), j.value("device", ""), j.value("appKey", ""), j.value("channel", ""), j.value("name", ""),
                      j.value("params", tb::Json::object())});
  }
  return events;
}

/// The names of `params` in order, with "i" or "f" for an integer or a real: "role:i,skin:i".
inline std::string ParamShape(const tb::Json& params) {
  std::string shape;
  for (auto& [key, value] : params.items())
    shape += (shape.empty() ? "" : ",") + key + ":" + (value.is_number_integer() ? "i" : value.is_number_float() ? "f" : "?");
  return shape;
}

}  // namespace tbit
