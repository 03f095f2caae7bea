#pragma once
// The relay envelope: {"u":<uid>,"r":<room id>,"x":"<record>"} in one datagram, ASCII, no spaces.
// Uid and room id go bare and the record unescaped, as the relay and the other clients expect.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace RelayEnvelope {

/// Builds the envelope text. `info` absent: "x" holds the empty string; present but empty: no "x"
/// member at all (the registration and keep-alive text); otherwise "x" holds `info`.
std::string Build(std::string_view uid, std::string_view roomId, std::optional<std::string_view> info);

/// Why a received datagram did or did not yield a record.
enum class ParseResult {
  Ok,
  TooShort,       ///< 10 bytes or fewer
  NoUid,          ///< no "," at or after position 5
  NoRecord,       ///< no ,"x":" marker after the start
  EmptyRecord,    ///< the record between the marker and the last quote is empty or missing
};
const char* ToString(ParseResult result);

/// The character a received record is about and the record text.
struct Received {
  std::string uid;
  std::string record;
};

/// Cuts uid and record out of a received datagram; bytes above 127 read as "?".
ParseResult Parse(std::span<const std::uint8_t> datagram, Received& out);
ParseResult Parse(std::string_view datagram, Received& out);

/// Replaces every character outside ASCII by "?", as the datagram is sent.
std::string ToAscii(std::string_view text);

}  // namespace RelayEnvelope
