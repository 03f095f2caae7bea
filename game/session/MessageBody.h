#pragma once
// Reading the members of a server response or push body: a missing member or one of the wrong
// kind reads as absent, so handlers can ignore a push that lacks what they need. The body is a
// tb::JsonValue as the protocol client reads it, or a tb::Json tree (a recorded trace).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/JsonDocument.h"

namespace MessageBody {

/// The body is an object holding `key`.
template <class Value>
bool Has(const Value& body, const char* key) {
  return body.is_object() && body.contains(key);
}

/// "The text of" a member: a string as it is, anything else as its JSON text.
template <class Value>
std::string TextOf(const Value& v) {
  return v.is_string() ? v.template get<std::string>() : v.dump();
}

/// A value read as a JSON integer within int range; anything else is absent.
template <class Value>
std::optional<int> IntOf(const Value& v) {
  if (!v.is_number_integer()) return std::nullopt;
  if (v.is_number_unsigned() && v.template get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
  long long n = v.template get<long long>();
  if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
  return static_cast<int>(n);
}

/// A member read as a JSON integer within int range; anything else is absent.
template <class Value>
std::optional<int> IntOf(const Value& body, const char* key) {
  if (!Has(body, key)) return std::nullopt;
  return IntOf(body[key]);
}

}  // namespace MessageBody
