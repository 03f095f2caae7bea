// The fast JSON reader must agree with nlohmann's strict parser on every input: the same
// verdict, member order, values and number kinds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Json.h"

namespace {

bool Same(const tb::Json& a, const tb::Json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
      if (ia.key() != ib.key() || !Same(*ia, *ib)) return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!Same(a[i], b[i])) return false;
    return true;
  }
  return a == b || (a.is_number_float() && a.dump() == b.dump());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tb::Json fast = tb::ParseJson(text, 64);
  tb::Json reference = tb::Json::parse(text, nullptr, false);
  if (fast.is_discarded()) {
    // Only nesting deeper than the limit may be refused where the reference reads the text.
    if (tb::ParseJson(text, 1 << 20).is_discarded() != reference.is_discarded()) std::abort();
    return 0;
  }
  if (reference.is_discarded() || !Same(fast, reference)) std::abort();
  return 0;
}
