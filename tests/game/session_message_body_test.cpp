// Reading body members: the same answers from the document the protocol client reads and from a
// tb::Json tree of the same text (a recorded trace), members missing or of the wrong kind absent.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "session/MessageBody.h"

namespace {

// Checks that members of a message body read alike from the client's parsed document and from a
// JSON tree built from the same text. The body below holds the edge cases: numbers just inside and
// just outside the int range, a real, a null, nested and escaped values and a repeated key, whose
// last value counts.
const char* const kBody =
    R"({"uid":"100003","gold":30,"max":2147483647,"over":2147483648,"min":-2147483648,"under":-2147483649,)"
    R"("huge":18446744073709551615,"real":1.0,"flag":true,"list":[1,"2"],"none":null,"text":"a \"b\"","twice":1,"twice":2})";

struct Case {
  const char* key;
  bool has;
  // Set only for a JSON integer that fits an int: 2147483647 is read, while 2147483648 and 1.0
  // give nullopt.
  std::optional<int> integer;
  std::string text;  // TextOf, when the member is there
};

TEST(SessionMessageBody, MembersReadTheSameFromTheClientsDocumentAndFromATree) {
  const Case cases[] = {
      {"uid", true, std::nullopt, "100003"},
      {"gold", true, 30, "30"},
      {"max", true, 2147483647, "2147483647"},
      {"over", true, std::nullopt, "2147483648"},
      {"min", true, -2147483647 - 1, "-2147483648"},
      {"under", true, std::nullopt, "-2147483649"},
      {"huge", true, std::nullopt, "18446744073709551615"},
      {"real", true, std::nullopt, "1.0"},
      {"flag", true, std::nullopt, "true"},
      {"list", true, std::nullopt, "[1,\"2\"]"},
      {"none", true, std::nullopt, "null"},
      {"text", true, std::nullopt, "a \"b\""},
      {"twice", true, 2, "2"},
      {"missing", false, std::nullopt, ""},
      {"Gold", false, std::nullopt, ""},
  };
  const tb::JsonDocument doc = tb::JsonDocument::Parse(kBody);
  const tb::Json tree = tb::Json::parse(kBody);
  ASSERT_TRUE(doc.is_object());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(MessageBody::Has(doc, c.key), c.has);
    EXPECT_EQ(MessageBody::Has(tree, c.key), c.has);
    EXPECT_EQ(MessageBody::IntOf(doc, c.key), c.integer);
    EXPECT_EQ(MessageBody::IntOf(tree, c.key), c.integer);
    // A missing member has no value to turn into text, so its case ends here.
    if (!c.has) continue;
    EXPECT_EQ(MessageBody::TextOf(doc[c.key]), c.text);
    EXPECT_EQ(MessageBody::TextOf(tree[c.key]), c.text);
  }
}

TEST(SessionMessageBody, ABodyThatIsNoObjectHasNoMembers) {
  // Four valid JSON values that are not objects, and "{", which does not parse; all must answer as
  // if the member were absent.
  for (const char* text : {"[1]", "\"uid\"", "7", "null", "{"}) {
    SCOPED_TRACE(text);
    const tb::JsonDocument doc = tb::JsonDocument::Parse(text);
    EXPECT_FALSE(MessageBody::Has(doc, "uid"));
    EXPECT_EQ(MessageBody::IntOf(doc, "uid"), std::nullopt);
  }
}

}  // namespace
