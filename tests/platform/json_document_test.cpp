// The read-only JSON document the protocol client makes of message bodies: its values answer as
// a tb::Json tree of the same text answers, copies and moves keep the block they read, and a
// document made from a tree holds the tree's text.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/JsonDocument.h"
#include "support/JsonSame.h"

namespace {

// What reading a value as T does to a tree: the value, or "throws".
template <class T, class Value>
std::string Read(const Value& v) {
  try {
    // The quotes keep a string whose text is throws apart from the marker for a failed read.
    if constexpr (std::is_same_v<T, std::string>) return "\"" + v.template get<T>() + "\"";
    else return std::to_string(v.template get<T>());
  } catch (const std::exception&) {
    // Only the fact of a throw is compared, not its type, so the document and the tree may fail
    // with different exceptions and still agree.
    return "throws";
  }
}

TEST(JsonDocument, ValuesReadAsATreeOfTheSameTextReadsThem) {
  // The long numbers sit at the edges of the integer types: 4294967301 is 2^32 + 5, so reading it
  // as int has to narrow as the tree does, and the next two are the largest unsigned and the
  // smallest signed 64-bit values.
  const char* texts[] = {"0", "7", "-7", "4294967301", "18446744073709551615", "-9223372036854775808", "2.75",
                         "-2.75", "1e300", "true", "false", "null", "\"text\"", "\"\"", "[]", "{}", "[1,2]",
                         "{\"a\":1}"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const tb::Json tree = tb::Json::parse(text);
    const tb::JsonDocument doc = tb::JsonDocument::Parse(text);
    EXPECT_EQ(tbtest::Difference(doc, tree), "");
    EXPECT_EQ(Read<bool>(doc), Read<bool>(tree));
    EXPECT_EQ(Read<std::string>(doc), Read<std::string>(tree));
    // The tree turns a boolean into an int when asked (true gives 1) and the document refuses. The
    // two differ here on purpose, so the numeric comparisons below are skipped.
    if (tree.is_boolean()) {
      EXPECT_EQ(Read<int>(doc), "throws") << "a boolean is not read as a number";
      continue;
    }
    EXPECT_EQ(Read<double>(doc), Read<double>(tree));
    if (tree.is_number_float()) continue;  // a real as an integer out of its range is undefined
    EXPECT_EQ(Read<int>(doc), Read<int>(tree));
    EXPECT_EQ(Read<long long>(doc), Read<long long>(tree));
    EXPECT_EQ(Read<std::uint64_t>(doc), Read<std::uint64_t>(tree));
  }
}

TEST(JsonDocument, MembersAreFoundByNameAndAMemberWrittenTwiceReadsAsItsLastValue) {
  // The names uid, uid2 and u are prefixes of one another, so a lookup that compared only part of
  // a name would pick the wrong member. Six members are written, and the second uid brings the
  // count to five.
  const tb::JsonDocument doc = tb::JsonDocument::Parse(
      R"({"uid":"100003","uid2":1,"list":[{"uid":"a"},{"uid":"b","uid":"c"}],"u":2,"uid":"last","":0})");
  EXPECT_EQ(doc["uid"].get<std::string>(), "last");
  EXPECT_EQ(doc["uid2"].get<int>(), 1);
  EXPECT_EQ(doc["u"].get<int>(), 2);
  EXPECT_EQ(doc[""].get<int>(), 0);
  EXPECT_EQ(doc.size(), 5u) << "a member written twice counts once";
  std::string uids;
  for (const tb::JsonValue& entry : doc["list"]) uids += entry["uid"].get<std::string>();
  EXPECT_EQ(uids, "ac");
  EXPECT_FALSE(doc.contains("ui"));
  EXPECT_FALSE(doc.contains("uid3"));
  // Indexing a missing name gives null, which is what lets the chained lookups below go on; at()
  // is the form that throws.
  EXPECT_TRUE(doc["uid3"].is_null());
  EXPECT_THROW(doc.at("uid3"), std::out_of_range);
  EXPECT_TRUE(doc["uid"]["x"].is_null()) << "members of a string";
  EXPECT_TRUE(doc["uid3"]["x"]["y"].is_null()) << "members of a missing member";
  EXPECT_EQ(doc["list"][""].type_name(), std::string("null")) << "members of an array";
  EXPECT_EQ(doc.dump(), R"({"uid":"last","uid2":1,"list":[{"uid":"a"},{"uid":"c"}],"u":2,"":0})")
      << "the first place, the last value, as the library keeps them";
}

TEST(JsonDocument, CopiesAndMovesKeepTheValuesTheyRead) {
  const std::string text = R"({"name":"Player \u00e9 with escapes","list":[1,"two",3.5]})";
  auto check = [&](const tb::JsonDocument& doc, const char* what) {
    EXPECT_EQ(tbtest::Difference(doc, tb::Json::parse(text)), "") << what;
  };
  // Declared outside the block so that it outlives the document it was copied from; the check
  // after the block would fail if the copy only borrowed the original's memory.
  tb::JsonDocument copy;
  {
    tb::JsonDocument original = tb::JsonDocument::Parse(text);
    copy = original;
    tb::JsonDocument constructed(original);
    check(constructed, "copy constructed");
    tb::JsonDocument moved(std::move(original));
    check(moved, "move constructed");
    EXPECT_TRUE(original.is_null()) << "a document moved from is null";
    tb::JsonDocument assigned = tb::JsonDocument::Parse("[0]");
    assigned = std::move(moved);
    check(assigned, "move assigned");
    EXPECT_TRUE(moved.is_null());
    // Source and target are one object here, so an assignment that let go of its old block before
    // taking the new one would lose the values.
    assigned = static_cast<const tb::JsonDocument&>(assigned);
    check(assigned, "assigned to itself");
  }
  check(copy, "copy assigned, the original gone");
  // Broken text gives a discarded document instead of an exception, and a copy must carry that
  // state; a default document is null, which is a different state.
  tb::JsonDocument broken = tb::JsonDocument::Parse("{");
  tb::JsonDocument brokenCopy = broken;
  EXPECT_TRUE(brokenCopy.is_discarded());
  EXPECT_TRUE(tb::JsonDocument(tb::JsonDocument()).is_null());
}

TEST(JsonDocument, ADocumentMadeFromATreeHoldsTheTreesText) {
  const tb::Json trees[] = {
      tb::Json::object(),
      tb::Json{{"reason", "connection refused"}},
      tb::Json{{"z", 1}, {"a", {1.5, -2, "x", nullptr, true}}, {"m", tb::Json::object()}},
  };
  // The reference is the tree's text parsed again, not the tree itself: a 1 written in C++ is
  // stored as a signed number, but parsing the same digit gives an unsigned one.
  for (const tb::Json& tree : trees)
    EXPECT_EQ(tbtest::Difference(tb::JsonDocument(tree), tb::Json::parse(tree.dump())), "") << tree.dump();
  // Bytes that are not UTF-8 (a reason cut inside a character) read as replacement characters.
  const tb::JsonDocument cut(tb::Json{{"reason", "bad answer: \xE4\xBD"}});
  // The two bytes begin a three-byte character and together become one U+FFFD. A plain dump() of
  // such a tree throws, so the constructor has to replace bad bytes while writing the text.
  EXPECT_EQ(cut["reason"].get<std::string>(), "bad answer: \xEF\xBF\xBD");
}

TEST(JsonDocument, AHugeTextReadsAndTheTextsAfterItToo) {
  std::string huge = "[";
  for (int i = 0; i < 300000; ++i) huge += "{\"i\":" + std::to_string(i) + ",\"s\":\"\\u0041\"},";
  // Overwrites the comma after the last entry, which closes the array; the text is then about 7.7
  // million bytes.
  huge.back() = ']';
  const tb::JsonDocument big = tb::JsonDocument::Parse(huge);
  ASSERT_TRUE(big.is_array());
  EXPECT_EQ(big.size(), 300000u);
  int last = -1;
  for (const tb::JsonValue& v : big) last = v["i"].get<int>();
  EXPECT_EQ(last, 299999);
  const tb::JsonDocument small = tb::JsonDocument::Parse(R"({"s":"\n"})");
  EXPECT_EQ(small["s"].get<std::string>(), "\n");
  // Reads the first entry again once the small text has been parsed, so a parse that reused memory
  // a living document still holds would show up here.
  EXPECT_EQ((*big.begin()).dump(), R"({"i":0,"s":"A"})") << "the big one holds its values after another was read";
}

}  // namespace
