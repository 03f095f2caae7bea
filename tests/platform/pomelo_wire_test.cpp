// Package framing and data message coding, checked against bytes seen on the wire.
#include "platform/Pomelo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tb::pomelo;

namespace {

// Checks the Pomelo codec in both directions, by spelling expected bytes as hex text or building
// raw input from byte values. One group of tests covers packages, a type byte and a three-byte
// length ahead of a body. The other covers the messages that travel as the body of a data package:
// a flag byte, then an id, a route and a payload as the type requires. The tests share no state,
// and their tables carry a case name that is printed when a check fails.
std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: where char is signed, a byte such as 0xff would shift to a negative
  // value and index before the digit table.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Taking ints lets callers list values above 0x7f without a narrowing error where char is signed.
// Appending one char at a time also keeps zero bytes, at which a string built from a C literal
// would end.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

}  // namespace

TEST(PomeloWire, HandshakePackageMatchesTheBytesTheServerAccepts) {
  const std::string body = R"({"sys":{"type":"c++","version":"0.1"},"user":{}})";
  // The length is big-endian over three bytes: 000030 is the 48 bytes of the body, and the leading
  // 01 is the handshake type.
  EXPECT_EQ(Hex(EncodePackage(PackageType::Handshake, body)),
            "01000030" + Hex(body));
  EXPECT_EQ(Hex(EncodePackage(PackageType::HandshakeAck)), "02000000");
  EXPECT_EQ(Hex(EncodePackage(PackageType::Heartbeat)), "03000000");
}

TEST(PomeloWire, MessagesEncodeToTheVerifiedBytes) {
  struct Case {
    const char* name;
    WireMessage message;
    std::string hex;
  };
  // The flag byte holds the type shifted left by one, with the lowest bit set for a route code. A
  // push (3) is thus 06 with a string route and 07 with a code. A string route follows a one-byte
  // length (0x21 for 33 characters), while a code takes two big-endian bytes, so 9 becomes 0009.
  const std::vector<Case> cases = {
      {"request with a string route",
       {MessageType::Request, 1, false, 0, "gate.gateHandler.getEntryByDevice", R"({"deviceInfo":"abc"})"},
       "000121" + Hex("gate.gateHandler.getEntryByDevice") + Hex(R"({"deviceInfo":"abc"})")},
      {"request with a route code",
       {MessageType::Request, 2, true, 4, "", R"({"deviceInfo":"abc"})"},
       "01020004" + Hex(R"({"deviceInfo":"abc"})")},
      {"error response", {MessageType::Response, 1, false, 0, "", R"({"code":500})"}, "0401" + Hex(R"({"code":500})")},
      {"push with a route code", {MessageType::Push, 0, true, 9, "", R"({"a":1})"}, "070009" + Hex(R"({"a":1})")},
      {"push with a string route", {MessageType::Push, 0, false, 0, "gate.custom", R"({"b":2})"},
       "060b" + Hex("gate.custom") + Hex(R"({"b":2})")},
      {"notify", {MessageType::Notify, 0, false, 0, "a.b.c", "{}"}, "0205" + Hex("a.b.c") + Hex("{}")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(EncodeMessage(c.message)), c.hex) << c.name;
    WireMessage back;
    // Stops the test on failure, since the field comparisons below mean nothing without a decoded
    // message.
    ASSERT_EQ(DecodeMessage(EncodeMessage(c.message), back), WireError::None) << c.name;
    EXPECT_EQ(back.type, c.message.type) << c.name;
    // Pushes and notifies carry no id on the wire, so decoding has to leave 0 there.
    EXPECT_EQ(back.id, c.message.type == MessageType::Request || c.message.type == MessageType::Response ? c.message.id : 0u)
        << c.name;
    EXPECT_EQ(back.compressedRoute, c.message.compressedRoute) << c.name;
    EXPECT_EQ(back.routeCode, c.message.routeCode) << c.name;
    EXPECT_EQ(back.route, c.message.route) << c.name;
    EXPECT_EQ(back.body, c.message.body) << c.name;
  }
  // The whole package of the verified error response.
  std::string package;
  // The message is 2 bytes of flag and id plus 12 of JSON, giving the length 00000e.
  ASSERT_EQ(AppendPackage(package, PackageType::Data, EncodeMessage(cases[2].message)), WireError::None);
  EXPECT_EQ(Hex(package), "0400000e04017b22636f6465223a3530307d");
}

TEST(PomeloWire, RequestIdsUseBase128VarintsUpToTheLargestId) {
  // Seven bits go into a byte, lowest group first, with the top bit set while more follow. For 300
  // the low group is 0x2c, sent as ac, and the remaining 2 is sent as 02. The largest id, 2^31 -
  // 1, fills four groups and leaves 7 for the fifth byte.
  const std::vector<std::pair<std::uint32_t, std::string>> cases = {
      {1, "01"}, {127, "7f"}, {128, "8001"}, {300, "ac02"}, {1u << 28, "8080808001"}, {kMaxRequestId, "ffffffff07"}};
  for (const auto& [id, hex] : cases) {
    const std::string encoded = EncodeMessage({MessageType::Response, id, false, 0, "", "{}"});
    EXPECT_EQ(Hex(encoded), "04" + hex + Hex("{}")) << id;
    WireMessage back;
    ASSERT_EQ(DecodeMessage(encoded, back), WireError::None) << id;
    EXPECT_EQ(back.id, id);
  }
}

TEST(PomeloWire, EncodingRefusesWhatTheServerCannotHandle) {
  struct Case {
    const char* name;
    WireMessage message;
    WireError error;
  };
  const std::vector<Case> cases = {
      {"request id 0 would be a notify", {MessageType::Request, 0, false, 0, "a.b.c", "{}"}, WireError::BadId},
      {"request id 2^31 turns negative on the server", {MessageType::Request, 0x80000000u, false, 0, "a.b.c", "{}"},
       WireError::BadId},
      {"route of 256 bytes", {MessageType::Notify, 0, false, 0, std::string(256, 'r'), "{}"}, WireError::RouteTooLong},
      {"bad type", {static_cast<MessageType>(5), 1, false, 0, "a", "{}"}, WireError::BadMessageType},
  };
  for (const Case& c : cases) {
    // Existing content in the output shows that a refused message leaves the buffer as it was,
    // rather than cleared or half written.
    std::string out = "keep";
    EXPECT_EQ(AppendMessage(out, c.message), c.error) << c.name;
    EXPECT_EQ(out, "keep") << c.name << ": nothing appended on an error";
  }
  // The longest route its one-byte length can describe still encodes: flag, length, 255 route
  // bytes and the two bytes of payload.
  EXPECT_EQ(EncodeMessage({MessageType::Notify, 0, false, 0, std::string(255, 'r'), "{}"}).size(), 1u + 1 + 255 + 2);
  std::string package;
  EXPECT_EQ(AppendPackage(package, PackageType::Data, std::string(kMaxBodyLength + 1, 'x')), WireError::BodyTooLong);
  EXPECT_EQ(package, "");
}

TEST(PomeloWire, DecodingRejectsTruncatedAndMalformedMessages) {
  struct Case {
    const char* name;
    std::string bytes;
    WireError error;
  };
  // Input that merely ends early is Truncated, whereas an id that can't be valid is BadId. In the
  // 32-bit case the fifth byte 0x1f adds five bits above the first 28, which makes 33.
  const std::vector<Case> cases = {
      {"empty body", "", WireError::Truncated},
      {"type 4 in the flag", Bytes({0x08}), WireError::BadMessageType},
      {"type 7 in the flag", Bytes({0x0e, 0x01}), WireError::BadMessageType},
      {"request without its id", Bytes({0x00}), WireError::Truncated},
      {"id ends inside its varint", Bytes({0x04, 0x81}), WireError::Truncated},
      {"varint of six bytes", Bytes({0x04, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}), WireError::BadId},
      {"id above 32 bits", Bytes({0x04, 0xff, 0xff, 0xff, 0xff, 0x1f}), WireError::BadId},
      {"push without a route length", Bytes({0x06}), WireError::Truncated},
      {"route shorter than its length", Bytes({0x06, 0x05, 'a', 'b'}), WireError::Truncated},
      {"route code of one byte", Bytes({0x07, 0x00}), WireError::Truncated},
  };
  for (const Case& c : cases) {
    WireMessage m;
    // A marker in the output message shows that a failed decode doesn't write the route, even when
    // the input breaks off inside it.
    m.route = "untouched";
    EXPECT_EQ(DecodeMessage(c.bytes, m), c.error) << c.name;
    EXPECT_EQ(m.route, "untouched") << c.name;
  }
  // An empty payload is valid: the server sends one when protobuf encoding fails.
  WireMessage m;
  // Flag 04 is a response and 01 its complete id, so the input ends exactly where the payload
  // would begin.
  ASSERT_EQ(DecodeMessage(Bytes({0x04, 0x01}), m), WireError::None);
  EXPECT_EQ(m.body, "");
}

TEST(PomeloWire, PackageSplittingKeepsIncompleteTailsAndStopsAtBadHeaders) {
  const std::string ping = EncodePackage(PackageType::Heartbeat);
  const std::string data = EncodePackage(PackageType::Data, "hello");
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t maxBody;
    std::size_t packages;
    // Bytes of whole packages only, so a caller can keep the rest and retry once more has arrived.
    // Two pings and one data package make 4 + 4 + 9 = 17, and the five bytes of the partial
    // package stay unconsumed without an error.
    std::size_t consumed;
    WireError error;
  };
  // A bad header is reported without waiting for its body: 0x001001 is 4097, one above the cap of
  // 4096, and fails with only four bytes present. Packages ahead of a bad header are still
  // delivered and counted as consumed.
  const std::vector<Case> cases = {
      {"nothing", "", kMaxBodyLength, 0, 0, WireError::None},
      {"three header bytes", data.substr(0, 3), kMaxBodyLength, 0, 0, WireError::None},
      {"header and part of the body", data.substr(0, 6), kMaxBodyLength, 0, 0, WireError::None},
      {"one whole package", data, kMaxBodyLength, 1, data.size(), WireError::None},
      {"several packages and a partial one", ping + data + ping + data.substr(0, 5), kMaxBodyLength, 3,
       ping.size() * 2 + data.size(), WireError::None},
      {"type 0 after a good package", ping + Bytes({0, 0, 0, 0}), kMaxBodyLength, 1, ping.size(),
       WireError::BadPackageType},
      {"type 6", Bytes({6, 0, 0, 0}), kMaxBodyLength, 0, 0, WireError::BadPackageType},
      {"type 7 with only its type byte", Bytes({7, 0, 0, 0}), kMaxBodyLength, 0, 0, WireError::BadPackageType},
      {"length beyond the cap, body not yet there", Bytes({4, 0, 0x10, 0x01}), 4096, 0, 0, WireError::BodyTooLong},
      {"length exactly at the cap", Bytes({4, 0, 0, 5}) + "hello", 5, 1, 9, WireError::None},
  };
  for (const Case& c : cases) {
    std::vector<PackageView> out;
    const DecodeResult r = DecodePackages(c.bytes, out, c.maxBody);
    EXPECT_EQ(out.size(), c.packages) << c.name;
    EXPECT_EQ(r.consumed, c.consumed) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
  }
  std::vector<PackageView> out;
  // Passing the concatenation directly would destroy the temporary after the call and leave the
  // views dangling for the checks below.
  const std::string both = ping + data;  // the views point into it
  DecodePackages(both, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].type, PackageType::Heartbeat);
  EXPECT_EQ(out[0].body, "");
  EXPECT_EQ(out[1].type, PackageType::Data);
  EXPECT_EQ(out[1].body, "hello");
}
