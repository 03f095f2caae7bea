// Package framing and data message coding of the Pomelo protocol.
#include "platform/Pomelo.h"

namespace tb::pomelo {

// The switches in these functions have no default label, so a value outside the enum falls through
// to "unknown".
const char* ToString(WireError error) {
  switch (error) {
    case WireError::None: return "none";
    case WireError::BadPackageType: return "bad package type";
    case WireError::BodyTooLong: return "body too long";
    case WireError::Truncated: return "truncated message";
    case WireError::BadMessageType: return "bad message type";
    case WireError::BadId: return "bad message id";
    case WireError::RouteTooLong: return "route too long";
  }
  return "unknown";
}

const char* ToString(PackageType type) {
  switch (type) {
    case PackageType::Handshake: return "handshake";
    case PackageType::HandshakeAck: return "handshake ack";
    case PackageType::Heartbeat: return "heartbeat";
    case PackageType::Data: return "data";
    case PackageType::Kick: return "kick";
  }
  return "unknown";
}

const char* ToString(MessageType type) {
  switch (type) {
    case MessageType::Request: return "request";
    case MessageType::Notify: return "notify";
    case MessageType::Response: return "response";
    case MessageType::Push: return "push";
  }
  return "unknown";
}

// Writes a type byte and a 24-bit big-endian length before the body: 300 bytes give the length 00
// 01 2C. A body that is too long leaves out untouched.
WireError AppendPackage(std::string& out, PackageType type, std::string_view body) {
  if (body.size() > kMaxBodyLength) return WireError::BodyTooLong;
  const std::size_t n = body.size();
  const char header[4] = {static_cast<char>(type), static_cast<char>((n >> 16) & 0xFF),
                          static_cast<char>((n >> 8) & 0xFF), static_cast<char>(n & 0xFF)};
  out.append(header, 4);
  out.append(body);
  return WireError::None;
}

// An empty result can only mean failure, since even a package without a body has its 4 header
// bytes.
std::string EncodePackage(PackageType type, std::string_view body) {
  std::string out;
  out.reserve(4 + body.size());
  if (AppendPackage(out, type, body) != WireError::None) return {};
  return out;
}

// Appends each whole package to out and reports in consumed how many bytes they took, so the
// caller can keep the tail and try again with more data. On an error the packages before it stay
// in out, and consumed stops at the bad header. The bodies are cut from data as views, so its
// buffer has to outlive their use.
DecodeResult DecodePackages(std::string_view data, std::vector<PackageView>& out, std::size_t maxBody) {
  DecodeResult result;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t at = 0;
  while (data.size() - at >= 4) {
    const unsigned type = bytes[at];
    if (type < 1 || type > 5) {
      result.error = WireError::BadPackageType;
      break;
    }
    const std::size_t length = (std::size_t{bytes[at + 1]} << 16) | (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
    // Tested before the wait for the body, so an oversized length is refused from the header
    // alone.
    if (length > maxBody) {
      result.error = WireError::BodyTooLong;
      break;
    }
    if (data.size() - at - 4 < length) break;  // the rest arrives later
    out.push_back(PackageView{static_cast<PackageType>(type), data.substr(at + 4, length)});
    at += 4 + length;
  }
  result.consumed = at;
  return result;
}

namespace {

// These two decide the layout for both AppendMessage and DecodeMessage, so a change here alters
// both directions at once.
bool HasId(MessageType type) { return type == MessageType::Request || type == MessageType::Response; }
bool HasRoute(MessageType type) { return type != MessageType::Response; }

}  // namespace

// Every check comes before the first append, so on an error out is unchanged. A route code wins
// over the text route, which is then neither measured nor written.
WireError AppendMessage(std::string& out, MessageType type, std::uint32_t id, std::string_view route,
                        std::optional<std::uint16_t> routeCode, std::string_view body) {
  if (static_cast<unsigned>(type) > 3) return WireError::BadMessageType;
  // The server decodes ids with 32-bit shifts; 0 would turn a request into a notify.
  if (HasId(type) && (id == 0 || id > kMaxRequestId)) return WireError::BadId;
  const bool compressed = HasRoute(type) && routeCode.has_value();
  if (HasRoute(type) && !compressed && route.size() > 255) return WireError::RouteTooLong;

  // One flag byte, at most five id bytes (32 bits in groups of 7) and at most two route bytes fit
  // in here.
  char head[1 + 5 + 3];
  std::size_t n = 0;
  // Bit 0 says the route is a code, the bits above it hold the type; DecodeMessage takes them
  // apart the same way.
  head[n++] = static_cast<char>((static_cast<unsigned>(type) << 1) | (compressed ? 1u : 0u));
  if (HasId(type)) {
    std::uint32_t v = id;
    // Low 7 bits go first, and the high bit means more follow: 300 becomes AC 02.
    do {
      unsigned char b = v & 0x7F;
      v >>= 7;
      if (v != 0) b |= 0x80;
      head[n++] = static_cast<char>(b);
    } while (v != 0);
  }
  if (HasRoute(type)) {
    if (compressed) {
      head[n++] = static_cast<char>((*routeCode >> 8) & 0xFF);
      head[n++] = static_cast<char>(*routeCode & 0xFF);
    } else {
      head[n++] = static_cast<char>(route.size());
    }
  }
  out.reserve(out.size() + n + route.size() + body.size());
  out.append(head, n);
  if (HasRoute(type) && !compressed) out.append(route);
  out.append(body);
  return WireError::None;
}

WireError AppendMessage(std::string& out, const WireMessage& message) {
  return AppendMessage(out, message.type, message.id, message.route,
                       message.compressedRoute ? std::optional<std::uint16_t>(message.routeCode) : std::nullopt,
                       message.body);
}

// A valid message has at least its flag byte, so an empty string means the message was refused.
std::string EncodeMessage(const WireMessage& message) {
  std::string out;
  if (AppendMessage(out, message) != WireError::None) return {};
  return out;
}

// Expects exactly one message, because whatever follows the header becomes the body. The result is
// built in a local and moved out at the end, so an error leaves out as it was.
WireError DecodeMessage(std::string_view data, WireMessage& out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t size = data.size();
  if (size < 1) return WireError::Truncated;
  std::size_t at = 0;
  const unsigned flag = bytes[at++];
  const unsigned type = (flag >> 1) & 0x7;
  if (type > 3) return WireError::BadMessageType;
  WireMessage m;
  m.type = static_cast<MessageType>(type);
  m.compressedRoute = (flag & 1u) != 0;
  if (HasId(m.type)) {
    std::uint64_t id = 0;
    for (int shift = 0;; shift += 7) {
      if (at >= size) return WireError::Truncated;
      // Shift 28 belongs to the fifth byte, so a sixth is refused and the loop is bounded.
      if (shift > 28) return WireError::BadId;
      const unsigned b = bytes[at++];
      id |= std::uint64_t{b & 0x7Fu} << shift;
      if ((b & 0x80u) == 0) break;
    }
    // Five groups carry up to 35 bits, hence the 64-bit sum. FF FF FF FF 0F gives the largest
    // 32-bit id and passes; with 7F as the last byte it is refused. An id of 0 is accepted here,
    // unlike when encoding.
    if (id > 0xFFFFFFFFu) return WireError::BadId;
    m.id = static_cast<std::uint32_t>(id);
  }
  if (HasRoute(m.type)) {
    if (m.compressedRoute) {
      if (size - at < 2) return WireError::Truncated;
      m.routeCode = static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
      at += 2;
    } else {
      if (size - at < 1) return WireError::Truncated;
      const std::size_t length = bytes[at++];
      if (size - at < length) return WireError::Truncated;
      m.route.assign(data.substr(at, length));
      at += length;
    }
  } else {
    // A response has no route, so a set bit 0 is ignored rather than read as a route code.
    m.compressedRoute = false;
  }
  m.body.assign(data.substr(at));
  out = std::move(m);
  return WireError::None;
}

}  // namespace tb::pomelo
