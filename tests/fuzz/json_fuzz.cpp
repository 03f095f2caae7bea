// The client's JSON reader must agree with nlohmann's strict parser on every input: the same
// verdict, and the document it reads holds the same values, kinds and member order, through its
// accessors and as a tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/JsonDocument.h"
#include "support/JsonSame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const tb::JsonDocument doc = tb::JsonDocument::Parse(text, 64);
  const tb::Json reference = tb::Json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    // Only nesting deeper than the limit may be refused where the reference reads the text.
    if (tb::JsonDocument::Parse(text, 1 << 20).is_discarded() != reference.is_discarded()) std::abort();
    return 0;
  }
  if (reference.is_discarded() || !tbtest::Difference(doc, reference).empty()) std::abort();
  const tb::Json tree = tb::ToJson(doc);
  if (!tbtest::SameTree(tree, reference) || !tbtest::SameTree(tb::ParseJson(text, 64), reference)) std::abort();
  return 0;
}
