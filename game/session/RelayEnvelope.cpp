/*
 * Writes the relay envelope by concatenation and reads it by string search, without a JSON parser,
 * so both directions depend on the exact spelling of the constants below. A received datagram
 * first becomes ASCII text of the same length, which is then cut at the first comma, the record
 * marker and the last quote. No state is kept between calls.
 */
#include "session/RelayEnvelope.h"

namespace RelayEnvelope {

namespace {
constexpr std::string_view kUidStart = "{\"u\":";
constexpr std::string_view kRoom = ",\"r\":";
constexpr std::string_view kRecordMarker = ",\"x\":\"";
constexpr size_t kMinLength = 11;  // 10 bytes or fewer cannot be an envelope worth reading
}  // namespace

std::string Build(std::string_view uid, std::string_view roomId, std::optional<std::string_view> info) {
  std::string out;
  out.reserve(kUidStart.size() + uid.size() + kRoom.size() + roomId.size() + kRecordMarker.size() +
              (info ? info->size() : 0) + 2);
  out += kUidStart;
  out += uid;
  out += kRoom;
  out += roomId;
  if (!info || !info->empty()) {
    out += kRecordMarker;
    if (info) out += *info;
    out.push_back('"');
  }
  out.push_back('}');
  return out;
}

const char* ToString(ParseResult result) {
  switch (result) {
    case ParseResult::Ok: return "Ok";
    case ParseResult::TooShort: return "TooShort";
    case ParseResult::NoUid: return "NoUid";
    case ParseResult::NoRecord: return "NoRecord";
    case ParseResult::EmptyRecord: return "EmptyRecord";
  }
  return "Unknown";
}

ParseResult Parse(std::string_view text, Received& out) {
  if (text.size() < kMinLength) return ParseResult::TooShort;
  // The uid starts right after {"u": and the prefix itself is not checked.
  size_t comma = text.find(',');
  // A comma exactly at position 5 passes and yields an empty uid.
  if (comma == std::string_view::npos || comma < kUidStart.size()) return ParseResult::NoUid;
  size_t marker = text.find(kRecordMarker);
  if (marker == std::string_view::npos || marker == 0) return ParseResult::NoRecord;
  size_t recordStart = marker + kRecordMarker.size();
  // Searching from the end keeps unescaped quotes inside the record. In {"u":7,"r":3,"x":"ab"} the
  // comma is at 6, the marker at 12 and the last quote at 20, so the uid is 7 and the record is
  // the two characters from 18.
  size_t lastQuote = text.rfind('"');
  if (lastQuote < recordStart) return ParseResult::EmptyRecord;  // the marker's own quote
  if (lastQuote == recordStart) return ParseResult::EmptyRecord;
  // Written only after all the checks, so a failed parse leaves the caller's earlier content in
  // place.
  out.uid.assign(text.substr(kUidStart.size(), comma - kUidStart.size()));
  out.record.assign(text.substr(recordStart, lastQuote - recordStart));
  return ParseResult::Ok;
}

ParseResult Parse(std::span<const std::uint8_t> datagram, Received& out) {
  if (datagram.size() < kMinLength) return ParseResult::TooShort;
  // One "?" per byte, unlike ToAscii, which writes one per character.
  std::string text(datagram.size(), '?');
  for (size_t i = 0; i < datagram.size(); ++i)
    if (datagram[i] < 0x80) text[i] = static_cast<char>(datagram[i]);
  return Parse(std::string_view(text), out);
}

std::string ToAscii(std::string_view text) {
  // One "?" per character: a multi-byte UTF-8 sequence counts once.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if ((c & 0xC0) != 0x80) {
      out.push_back('?');
    }
  }
  return out;
}

}  // namespace RelayEnvelope
