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

/// Calls `fn(array, element, row)` for every object element of every top-level array of `obj`,
/// in file order; other members and elements are skipped.
template <class F>
void ForEachRow(const Json& obj, F&& fn) {
  for (auto& [array, elements] : obj.items()) {
    if (!elements.is_array()) continue;
    for (size_t e = 0; e < elements.size(); ++e)
      if (elements[e].is_object()) fn(array, e, elements[e]);
  }
}

/// Calls `fn(position, value, where)` for the first `count` members of `row` by position (1 up);
/// `where` locates the member for error lines.
template <class F>
void ForEachField(const Json& row, const std::string& array, size_t element, int count, F&& fn) {
  int pos = 0;
  for (auto& [name, v] : row.items()) {
    if (++pos > count) break;
    fn(pos, v, Where(array, element, name));
  }
}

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
