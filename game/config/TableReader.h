#pragma once
// Shared reading rules of the configuration files (internal to game/config): integers must be
// written as integers, reals with a decimal point or exponent, texts as strings or null. A
// value of the wrong kind throws FormatError, which the table's Do turns into a false answer
// and one log line naming the member.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/Json.h"

namespace tb::config {

struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// "Throw[2].leadTime"-style location of a member, for error lines.
std::string Where(const std::string& array, size_t element, const std::string& member);

int32_t ReadInt(const Json& v, const std::string& where);
float ReadReal(const Json& v, const std::string& where);
/// null gives an absent (empty) text.
std::string ReadText(const Json& v, const std::string& where);

/// The engine log: a plain line, or an error line.
void Log(const std::string& line);
void LogError(const std::string& line);

/// Runs `body`, turning a FormatError into `error` (when given) or an error line; true when no
/// error happened.
template <class F>
bool Guard(const char* table, std::string* error, F&& body) {
  try {
    body();
    return true;
  } catch (const FormatError& e) {
    std::string text = std::string(table) + " format error at " + e.what();
    if (error)
      *error = text;
    else
      LogError(text);
    return false;
  }
}

}  // namespace tb::config
