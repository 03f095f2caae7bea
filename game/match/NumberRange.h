#pragma once
// Number fields of relayed records and arena events come from other clients and the server:
// before a field is used, the number it writes is checked against the range the field may hold.
#include <cctype>
#include <charconv>
#include <string_view>

namespace NumberRange {

/// Whether `text` writes a number outside [lo, hi] (or beyond a double). Text that is no number
/// ("nan" and "inf" included), which reads as its field's default, is not out of range.
inline bool Outside(std::string_view text, double lo, double hi) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const size_t lead = !text.empty() && text.front() == '-' ? 1 : 0;
  if (text.size() <= lead || !(std::isdigit(static_cast<unsigned char>(text[lead])) || text[lead] == '.')) return false;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (end != text.data() + text.size()) return false;
  return ec == std::errc::result_out_of_range || v < lo || v > hi;
}

}  // namespace NumberRange
