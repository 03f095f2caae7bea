// The fast JSON reader against nlohmann's strict parser: the same verdict, member order, values
// and number kinds on valid and broken texts, read as a document and as a tree, and the nesting
// limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/JsonDocument.h"
#include "support/JsonSame.h"

namespace {

using namespace std::string_literals;  // texts with NUL bytes

// Types of every node, in document order, so integers, unsigned and reals stay apart.
std::string Kinds(const tb::Json& j) {
  std::string out = j.type_name();
  if (j.is_number()) out += j.is_number_float() ? ":real" : j.is_number_unsigned() ? ":unsigned" : ":signed";
  if (j.is_structured()) {
    out += "(";
    for (auto it = j.begin(); it != j.end(); ++it) out += (j.is_object() ? it.key() + "=" : "") + Kinds(*it) + ",";
    out += ")";
  }
  return out;
}

TEST(JsonReader, ReadsWhatTheStrictParserReadsAndRefusesWhatItRefuses) {
  const std::string texts[] = {
      // valid
      R"({"code":200,"uid":"100023","gold":1290,"list":[1,2,3],"pos":{"x":-1.5,"z":2e3}})",
      R"({"z":1,"a":2,"m":{"y":[],"b":{}}})",
      R"([0,-0,18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809])",
      R"([1.0,1e2,1E-2,-0.0,1e-400,123456789012345678901234567890])",
      R"(["\"\\\/\b\f\n\r\t","\u00e9\u4e2d","\ud83d\ude00","é中😀",""])",
      R"({"k":1,"k":[2],"j":3,"k":"last"})",
      " \t\r\n true ", "false", "null", "\"text\"", "7", "\xEF\xBB\xBF{\"bom\":1}",
      // broken
      "", " ", "{", "}", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "[01]", "[1.]", "[.5]", "[1e]", "[-]",
      "[+1]", "[1e400]", "[-1e400]", "tru", "nul", "[true false]", "{} {}", "\"\\x\"", "\"\\u12\"",
      "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"tab\there\"", "\"\xC3\"", "\"\xC0\xAF\"",
      "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xFF\"", "[\"unterminated]", "NaN", "[Infinity]",
      // A NUL byte where a token would start ends the text; anywhere else it is an error.
      "146\0\0\0\0\0\0\0" "4775809,e-1LLLLLNLLL00]"s, "[1]\0junk"s, "true \0 ]"s, "\xEF\xBB\xBF" "7\0"s, "\0"s, " \0 1"s,
      "[1,\0]"s, "[1\0]"s, "{\"a\"\0:1}"s, "{\"a\":\0}"s, "\"a\0b\""s, "1e\0"s, "1.\0"s, "-\0"s, "tr\0ue"s,
  };
  for (const std::string& text : texts) {
    tb::Json fast = tb::ParseJson(text);
    tb::Json reference = tb::Json::parse(text, nullptr, false);
    ASSERT_EQ(fast.is_discarded(), reference.is_discarded()) << text;
    const tb::JsonDocument doc = tb::JsonDocument::Parse(text);
    ASSERT_EQ(doc.is_discarded(), reference.is_discarded()) << text;
    if (reference.is_discarded()) continue;
    EXPECT_EQ(fast.dump(), reference.dump()) << text;
    EXPECT_EQ(Kinds(fast), Kinds(reference)) << text;
    EXPECT_EQ(tbtest::Difference(doc, reference), "") << text;
    EXPECT_EQ(doc.dump(), reference.dump()) << text;
  }
}

// Strings are scanned eight bytes at a time: every kind of byte that ends a plain run, at every
// place in and around a block, in a string alone and beside others.
TEST(JsonReader, StringsEndAndEscapeAtEveryPlaceOfTheScan) {
  const std::string ends[] = {"\"", "\\n\"", "\\u00e9\"", "\xC3\xA9\"", "\xE4\xBD\xA0\"", "\xF0\x9F\x98\x80\"",
                              "\x1F\"", "\x7F\"", "\x80\"", "\xC3\"", "\xED\xA0\x80\"", "",
                              "\\\"\xC3\xA9 then more than eight\\/\"", "\xE4\xBD\xA0 and then plain text\""};
  std::vector<std::string> texts;
  for (std::size_t before = 0; before <= 17; ++before)
    for (const std::string& end : ends) {
      const std::string text = "\"" + std::string(before, 'a') + end;
      texts.push_back(text);
      texts.push_back("{\"k" + std::string(before, 'b') + "\":" + text + ",\"z\":[" + text + ",\"tail\\t\"]}");
    }
  for (const std::string& text : texts) {
    const tb::Json reference = tb::Json::parse(text, nullptr, false);
    const tb::JsonDocument doc = tb::JsonDocument::Parse(text);
    ASSERT_EQ(doc.is_discarded(), reference.is_discarded()) << text;
    if (!reference.is_discarded()) {
      EXPECT_EQ(tbtest::Difference(doc, reference), "") << text;
    }
  }
}

TEST(JsonReader, NestingDeeperThanTheLimitIsRefused) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_FALSE(tb::ParseJson(nested(256), 256).is_discarded());
  EXPECT_TRUE(tb::ParseJson(nested(257), 256).is_discarded());
  EXPECT_TRUE(tb::ParseJson("{\"a\":" + nested(256) + "}", 256).is_discarded());
  EXPECT_TRUE(tb::ParseJson(std::string(100000, '['), 256).is_discarded()) << "no deep recursion";
}

}  // namespace
