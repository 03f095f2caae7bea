#pragma once
// Reading the members of a server response or push body: a missing member or one of the wrong
// kind reads as absent, so handlers can ignore a push that lacks what they need.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Json.h"

namespace MessageBody {

/// The body is an object holding `key`.
inline bool Has(const tb::Json& body, const char* key) { return body.is_object() && body.contains(key); }

/// "The text of" a member: a string as it is, anything else as its JSON text.
inline std::string TextOf(const tb::Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

/// A member read as a JSON integer within int range; anything else is absent.
inline std::optional<int> IntOf(const tb::Json& body, const char* key) {
  if (!Has(body, key)) return std::nullopt;
  const tb::Json& v = body[key];
  if (!v.is_number_integer()) return std::nullopt;
  if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
  long long n = v.get<long long>();
  if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
  return static_cast<int>(n);
}

}  // namespace MessageBody
