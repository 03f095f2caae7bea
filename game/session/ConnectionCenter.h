#pragma once
// The session controller. This part holds the relay broadcast; the rest of the session comes
// with the log-in and request code.
#include <optional>
#include <string>
#include <string_view>

#include "engine/GameObject.h"

class ConnectionCenter : public engine::Component {
 public:
  /// Wraps `info` in the relay envelope for `uid` and the current room and sends it.
  /// `info` absent: "x" is the empty string; empty: no "x" (registration and keep-alive).
  static void Broadcast(std::string_view uid, std::optional<std::string_view> info);
};
