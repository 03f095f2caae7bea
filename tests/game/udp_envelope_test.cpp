/*
 * Pins down the text envelope that carries a uid, a room id and one record in a datagram. Build
 * writes it, Parse cuts uid and record out again or returns the reason it could not, and ToAscii
 * replaces characters that ASCII lacks. Parse works by position and markers, not as a JSON reader,
 * so the tables hold malformed texts that still give Ok. A last test feeds Build's output to Parse
 * to keep the two in step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/RelayEnvelope.h"

namespace {

using RelayEnvelope::ParseResult;

TEST(RelayEnvelope, BuildHasThreeCases) {
  EXPECT_EQ(RelayEnvelope::Build("7", "3", "b|bom1|3.25"), "{\"u\":7,\"r\":3,\"x\":\"b|bom1|3.25\"}");
  EXPECT_EQ(RelayEnvelope::Build("7", "3", ""), "{\"u\":7,\"r\":3}");
  // An empty string drops the x field, while nullopt writes it empty. Swapping the two would turn
  // a NoRecord datagram into an EmptyRecord one.
  EXPECT_EQ(RelayEnvelope::Build("7", "3", std::nullopt), "{\"u\":7,\"r\":3,\"x\":\"\"}");
  // Uid and room id are written bare, the record unescaped.
  EXPECT_EQ(RelayEnvelope::Build("a\"b", "r 1", "x\\y"), "{\"u\":a\"b,\"r\":r 1,\"x\":\"x\\y\"}");
}

struct ParseCase {
  const char* name;
  std::string datagram;
  ParseResult result;
  const char* uid;
  const char* record;
};

TEST(RelayEnvelope, ParseCutsUidAndRecordOrSaysWhy) {
  // The uid runs from offset 5, just after {"u":, to the first comma; a comma earlier than that,
  // or none, gives NoUid. The record runs from after "x":" to the last quote in the datagram.
  const ParseCase cases[] = {
      {"record", "{\"u\":7,\"r\":3,\"x\":\"b|bom1|3.25\"}", ParseResult::Ok, "7", "b|bom1|3.25"},
      {"empty x", "{\"u\":7,\"r\":3,\"x\":\"\"}", ParseResult::EmptyRecord, "", ""},
      {"keep-alive", "{\"u\":7,\"r\":3}", ParseResult::NoRecord, "", ""},
      {"ten bytes", "{\"u\":7,\"r\"", ParseResult::TooShort, "", ""},
      {"eleven bytes", "{\"u\":7,\"r\":", ParseResult::NoRecord, "", ""},
      {"no comma", "{\"u\":7777777777777}", ParseResult::NoUid, "", ""},
      {"comma before 5", "{\"u,\":7,\"r\":3,\"x\":\"b|1|2\"}", ParseResult::NoUid, "", ""},
      {"empty uid", "{\"u\":,\"x\":\"b|q|1\"}", ParseResult::Ok, "", "b|q|1"},
      {"last quote is the marker's", "{\"u\":7,\"r\":3,\"x\":\"b|1|2}", ParseResult::EmptyRecord, "", ""},
      {"quote inside record cut at last", "{\"u\":7,\"r\":3,\"x\":\"b|a\"b|2\"}", ParseResult::Ok, "7", "b|a\"b|2"},
      {"uid up to first comma", "{\"u\":12345,\"r\":99,\"x\":\"c|1||||||0|\"}", ParseResult::Ok, "12345", "c|1||||||0|"},
      {"comma at start", ",\"x\":\"abcdefgh\"", ParseResult::NoUid, "", ""},
      {"prefix not checked", "xxxxx9,\"r\":3,\"x\":\"b|z|1\"}", ParseResult::Ok, "9", "b|z|1"},
      {"empty", "", ParseResult::TooShort, "", ""},
  };
  for (const auto& c : cases) {
    RelayEnvelope::Received out;
    ParseResult r = RelayEnvelope::Parse(std::string_view(c.datagram), out);
    EXPECT_EQ(r, c.result) << c.name << ": " << RelayEnvelope::ToString(r);
    // Failed rows leave uid and record unchecked, so their empty strings promise nothing about
    // out.
    if (r == ParseResult::Ok) {
      EXPECT_EQ(out.uid, c.uid) << c.name;
      EXPECT_EQ(out.record, c.record) << c.name;
    }
  }
}

TEST(RelayEnvelope, BytesOutsideAsciiReadAsQuestionMarks) {
  std::string text = "{\"u\":7,\"r\":3,\"x\":\"f|9|1|0|0|0|gr\xC3\xA4s|||1\"}";
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  RelayEnvelope::Received out;
  ASSERT_EQ(RelayEnvelope::Parse(bytes, out), ParseResult::Ok);
  EXPECT_EQ(out.record, "f|9|1|0|0|0|gr??s|||1");
  EXPECT_EQ(RelayEnvelope::ToAscii("gr\xC3\xA4s \xF0\x9F\x98\x80!"), "gr?s ?!");
}

TEST(RelayEnvelope, BuiltEnvelopeParsesBack) {
  for (const char* record : {"b|bom1|3.25", "c|3|.7|-.7||1.5||90|12.5", "x"}) {
    RelayEnvelope::Received out;
    ASSERT_EQ(RelayEnvelope::Parse(RelayEnvelope::Build("10001", "42", record), out), ParseResult::Ok);
    EXPECT_EQ(out.uid, "10001");
    EXPECT_EQ(out.record, record);
  }
}

}  // namespace
