/*
 * Converts numbers to and from the text fields of match records, and cuts a received line into
 * those fields. When a record is sent, its numbers pass through the Append functions or
 * FormatGeneral onto the line being built; on receipt Split cuts the line and ParseInt or
 * ParseFloat reads each number. The parsers answer 0 for bad input instead of reporting an error,
 * which also restores the zero that AppendFixed leaves out. Everything builds on to_chars and
 * from_chars, so the text doesn't depend on the locale.
 */
#include "session/Records.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace RecordText {

// Works on decimal digits: take the shortest form apart, round the digit string, then place the
// point. NaN and infinity append nothing, just like zero.
void AppendFixed(std::string& dst, float value, int decimals) {
  if (!std::isfinite(value) || value == 0.0f) return;
  // Round the shortest decimal form, not the binary value, so 2.675 reads 2.68 as written.
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (res.ec != std::errc()) return;
  const char* p = buf;
  const char* end = res.ptr;
  bool negative = *p == '-';
  if (negative) ++p;
  char digits[16];
  int nd = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.' && nd < 16) digits[nd++] = *p;
  if (p == end) return;
  int exponent = 0;
  ++p;
  if (p < end && *p == '+') ++p;
  std::from_chars(p, end, exponent);

  // q: the digits of round(|value| * 10^decimals), halves away from zero.
  const int keep = exponent + 1 + decimals;
  char q[72];
  int nq = 0;
  // For 2.675 at 2 places, exponent 0 gives keep = 3 and q = "267"; the next digit, 5, carries to
  // "268", written 2.68. The limit of 70 leaves room for one more digit from a carry.
  for (int i = 0; i < keep && nq < 70; ++i) q[nq++] = i < nd ? digits[i] : '0';
  bool carry = keep >= 0 && keep < nd && digits[keep] >= '5';
  for (int i = nq; carry && i-- > 0;) {
    if (q[i] == '9') {
      q[i] = '0';
    } else {
      ++q[i];
      carry = false;
    }
  }
  // The carry ran past the first digit: 9.96 at 1 place goes from "99" to "100", written 10. With
  // q empty, 0.06 at 1 place becomes "1", written .1.
  if (carry) {
    for (int i = nq; i > 0; --i) q[i] = q[i - 1];
    q[0] = '1';
    ++nq;
  }

  char out[80];
  int n = 0;
  if (negative) out[n++] = '-';
  // Negative when zeros follow the point: 0.05 at 3 places has q = "50" and -1 whole digits,
  // giving .05.
  const int wholeDigits = nq - decimals;
  bool anyWhole = false;
  for (int i = 0; i < wholeDigits; ++i) {
    if (!anyWhole && q[i] == '0') continue;  // no zero before the point
    anyWhole = true;
    out[n++] = q[i];
  }
  int fracEnd = nq;
  while (fracEnd > wholeDigits && (fracEnd - 1 < 0 || q[fracEnd - 1] == '0')) --fracEnd;
  const int fracDigits = fracEnd - wholeDigits;  // may count leading zeros not in q
  if (fracDigits > 0) {
    out[n++] = '.';
    for (int i = wholeDigits; i < fracEnd; ++i) out[n++] = i < 0 ? '0' : q[i];
  } else if (!anyWhole) {
    // Leaving before the append also drops the minus sign already in out.
    return;  // rounds to zero
  }
  dst.append(out, static_cast<size_t>(n));
}

void AppendInt(std::string& dst, int value) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  dst.append(buf, static_cast<size_t>(res.ptr - buf));
}

std::string FormatFixed(float value, int decimals) {
  std::string out;
  AppendFixed(out, value, decimals);
  return out;
}

std::string FormatGeneral(float value) {
  if (!std::isfinite(value) || value == 0.0f) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
  if (res.ec != std::errc()) return "0";
  std::string out(buf, static_cast<size_t>(res.ptr - buf));
  for (char& c : out)
    if (c == 'e') c = 'E';
  return out;
}

std::string FormatInt(int value) {
  std::string out;
  AppendInt(out, value);
  return out;
}

int ParseInt(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return 0;
  int value = 0;
  // from_chars stops at the first character it can't use, so the end check turns "12a" into 0, not
  // 12.
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return 0;
  return value;
}

float ParseFloat(std::string_view text) {
  // Accept only sign, digits, one point and an exponent: no "inf", "nan" or hex forms.
  size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  // Counts digits on both sides of the point, so "5." and ".5" pass but "." doesn't.
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return 0;
  }
  if (i != text.size()) return 0;

  // from_chars rejects a leading plus.
  std::string_view body = text.front() == '+' ? text.substr(1) : text;
  float value = 0;
  auto res = std::from_chars(body.data(), body.data() + body.size(), value);
  if (res.ec != std::errc() || res.ptr != body.data() + body.size() || !std::isfinite(value)) return 0;
  return value;
}

// The parts are views into `text` and must not outlive it. Empty text gives one empty part, and n
// bars give n + 1 parts, which the reader's field count relies on.
std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t bar = text.find('|', start);
    if (bar == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
}

}  // namespace RecordText
