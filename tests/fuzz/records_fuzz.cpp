// Any text read as any record kind must not crash, and writing it back must give exactly the
// kind's field count (text fields read from a split can never hold a "|").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "session/Records.h"

namespace {

template <class R>
void Check(std::string_view text) {
  R record(text);
  std::string written = record.GetString();
  size_t bars = 0;
  for (char c : written) bars += c == '|';
  if (written.empty() || written[0] != R::kLetter || bars != static_cast<size_t>(R::FieldCount() - 1)) std::abort();
  R again(written);
  if (again.name[0] != R::kLetter) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Check<STUACTION>(text);
  Check<STUBOM>(text);
  Check<STUCONTROL>(text);
  Check<STUDEAD>(text);
  Check<STUITEM>(text);
  Check<STUBUFF>(text);
  Check<STUPICKITEM>(text);
  Check<STUTHROW>(text);
  Check<STUSTATE>(text);
  Check<STUTIME>(text);
  for (std::string_view part : RecordText::Split(text)) {
    (void)RecordText::ParseInt(part);
    float f = RecordText::ParseFloat(part);
    (void)RecordText::FormatFixed(f, 1);
    (void)RecordText::FormatFixed(f, 3);
    (void)RecordText::FormatGeneral(f);
  }
  return 0;
}
