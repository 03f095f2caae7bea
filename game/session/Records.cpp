#include "session/Records.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace RecordText {

namespace {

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
  if (carry) {
    for (int i = nq; i > 0; --i) q[i] = q[i - 1];
    q[0] = '1';
    ++nq;
  }

  char out[80];
  int n = 0;
  if (negative) out[n++] = '-';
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
    return;  // rounds to zero
  }
  dst.append(out, static_cast<size_t>(n));
}

void AppendInt(std::string& dst, int value) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  dst.append(buf, static_cast<size_t>(res.ptr - buf));
}

}  // namespace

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
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return 0;
  return value;
}

float ParseFloat(std::string_view text) {
  // Accept only sign, digits, one point and an exponent: no "inf", "nan" or hex forms.
  size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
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

  std::string_view body = text.front() == '+' ? text.substr(1) : text;
  float value = 0;
  auto res = std::from_chars(body.data(), body.data() + body.size(), value);
  if (res.ec != std::errc() || res.ptr != body.data() + body.size() || !std::isfinite(value)) return 0;
  return value;
}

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

namespace {

using RecordText::FormatGeneral;
using RecordText::ParseFloat;
using RecordText::ParseInt;

/// Joins the kind letter and its fields with "|".
class Writer {
 public:
  explicit Writer(char letter) {
    out_.reserve(64);
    out_.push_back(letter);
  }
  Writer& Text(std::string_view v) {
    out_.push_back('|');
    out_ += v;
    return *this;
  }
  Writer& Int(int v) {
    out_.push_back('|');
    RecordText::AppendInt(out_, v);
    return *this;
  }
  Writer& Fixed(float v, int decimals) {
    out_.push_back('|');
    RecordText::AppendFixed(out_, v, decimals);
    return *this;
  }
  Writer& General(float v) { return Text(FormatGeneral(v)); }
  std::string Done() { return std::move(out_); }

 private:
  std::string out_;
};

/// The parts of a received record when its field count is right, none otherwise.
std::vector<std::string_view> PartsIfCount(std::string_view text, int count) {
  std::vector<std::string_view> parts = RecordText::Split(text);
  if (static_cast<int>(parts.size()) != count) parts.clear();
  return parts;
}

}  // namespace

// ---- STUACTION ----
STUACTION::STUACTION(std::string uid_, int type_, int param1_, int param2_, int param3_, float time_)
    : uid(std::move(uid_)), type(type_), param1(param1_), param2(param2_), param3(param3_), time(time_) {}

STUACTION::STUACTION(std::string_view text) {
  auto p = PartsIfCount(text, kFieldCount);
  if (p.empty()) return;
  uid = std::string(p[1]);
  type = ParseInt(p[2]);
  param1 = ParseInt(p[3]);
  param2 = ParseInt(p[4]);
  param3 = ParseInt(p[5]);
  time = ParseFloat(p[6]);
}

std::string STUACTION::GetString() const {
  return Writer(kLetter).Text(uid).Int(type).Int(param1).Int(param2).Int(param3).Fixed(time, 3).Done();
}

// ---- STUBOM ----
STUBOM::STUBOM(std::string bomName_, float time_) : bomName(std::move(bomName_)), time(time_) {}

STUBOM::STUBOM(std::string_view text) {
  auto p = PartsIfCount(text, kFieldCount);
  if (p.empty()) return;
  bomName = std::string(p[1]);
  time = ParseFloat(p[2]);
}

std::string STUBOM::GetString() const { return Writer(kLetter).Text(bomName).Fixed(time, 3).Done(); }

// ---- STUCONTROL ----
STUCONTROL::STUCONTROL(int state_, float dx_, float dz_, float t_, float px_, float pz_, int r_, float time_)
    : state(state_), dx(dx_), dz(dz_), t(t_), px(px_), pz(pz_), r(r_), time(time_) {}

STUCONTROL::STUCONTROL(std::string_view text) {
  auto p = PartsIfCount(text, kFieldCount);
  if (p.empty()) return;
  state = ParseInt(p[1]);
  dx = ParseFloat(p[2]);
  dz = ParseFloat(p[3]);
  t = ParseFloat(p[4]);
  px = ParseFloat(p[5]);
  pz = ParseFloat(p[6]);
  r = ParseInt(p[7]);
  time = ParseFloat(p[8]);
}

std::string STUCONTROL::GetString() const {
  return Writer(kLetter)
      .Int(state)
      .Fixed(dx, 1)
      .Fixed(dz, 1)
      .Fixed(t, 1)
      .Fixed(px, 1)
      .Fixed(pz, 1)
      .Int(r)
      .Fixed(time, 3)
      .Done();
}

// ---- STUDEAD ----
STUDEAD::STUDEAD(int state_, float rx_, float rz_, float time_) : state(state_), rx(rx_), rz(rz_), time(time_) {}

STUDEAD::STUDEAD(std::string_view text) {
  auto p = PartsIfCount(text, kFieldCount);
  if (p.empty()) return;
  state = ParseInt(p[1]);
  rx = ParseFloat(p[2]);
  rz = ParseFloat(p[3]);
  time = ParseFloat(p[4]);
}

std::string STUDEAD::GetString() const {
  return Writer(kLetter).Int(state).Fixed(rx, 1).Fixed(rz, 1).Fixed(time, 3).Done();
}

// ---- STUITEM ----
STUITEM::STUITEM(std::string uuid_, int type_, std::string param1_, int param2_, float time_)
    : uuid(std::move(uuid_)), type(type_), param1(std::move(param1_)), param2(param2_), time(time_) {}

STUITEM::STUITEM(std::string_view text) {
  auto p = PartsIfCount(text, kFieldCount);
  if (p.empty()) return;
  uuid = std::string(p[1]);
  type = ParseInt(p[2]);
  param1 = std::string(p[3]);
  param2 = ParseInt(p[4]);
  time = ParseFloat(p[5]);
}

std::string STUITEM::GetString() const {
  return Writer(kLetter).Text(uuid).Int(type).Text(param1).Int(param2).Fixed(time, 3).Done();
}

// ---- STUBUFF ----
STUBUFF::STUBUFF(int bufftype_, float param1_, float param2_, float param3_, float param4_, std::string param5_,
                 std::string param6_, std::string param7_, float time_)
    : bufftype(bufftype_),
      param1(param1_),
      param2(param2_),
      param3(param3_),
      param4(param4_),
      param5(std::move(param5_)),
      param6(std::move(param6_)),
      param7(std::move(param7_)),
      time(time_) {}

STUBUFF::STUBUFF(std::string_view text) {
  auto p = PartsIfCount(text, kFieldCount);
  if (p.empty()) return;
  bufftype = ParseInt(p[1]);
  param1 = ParseFloat(p[2]);
  param2 = ParseFloat(p[3]);
  param3 = ParseFloat(p[4]);
  param4 = ParseFloat(p[5]);
  param5 = std::string(p[6]);
  param6 = std::string(p[7]);
  param7 = std::string(p[8]);
  time = ParseFloat(p[9]);
}

std::string STUBUFF::GetString() const {
  return Writer(kLetter)
      .Int(bufftype)
      .General(param1)
      .General(param2)
      .General(param3)
      .General(param4)
      .Text(param5)
      .Text(param6)
      .Text(param7)
      .Fixed(time, 3)
      .Done();
}

// ---- STUPICKITEM ----
STUPICKITEM::STUPICKITEM(int type_, int itemId_, std::string uid_, int posId_, float time_)
    : type(type_), itemId(itemId_), uid(std::move(uid_)), posId(posId_), time(time_) {}

STUPICKITEM::STUPICKITEM(std::string_view text) {
  auto p = PartsIfCount(text, kFieldCount);
  if (p.empty()) return;
  type = ParseInt(p[1]);
  itemId = ParseInt(p[2]);
  uid = std::string(p[3]);
  posId = ParseInt(p[4]);
  time = ParseFloat(p[5]);
}

std::string STUPICKITEM::GetString() const {
  return Writer(kLetter).Int(type).Int(itemId).Text(uid).Int(posId).Fixed(time, 3).Done();
}

// ---- STUTHROW ----
STUTHROW::STUTHROW(std::string uid_, int gold_, float x_, float z_, std::string effect_, float time_)
    : uid(std::move(uid_)), gold(gold_), x(x_), z(z_), effect(std::move(effect_)), time(time_) {}

STUTHROW::STUTHROW(std::string_view text) {
  auto p = PartsIfCount(text, kFieldCount);
  if (p.empty()) return;
  uid = std::string(p[1]);
  gold = ParseInt(p[2]);
  x = ParseFloat(p[3]);
  z = ParseFloat(p[4]);
  effect = std::string(p[5]);
  time = ParseFloat(p[6]);
}

std::string STUTHROW::GetString() const {
  return Writer(kLetter).Text(uid).Int(gold).Fixed(x, 2).Fixed(z, 2).Text(effect).Fixed(time, 3).Done();
}

// ---- STUSTATE ----
STUSTATE::STUSTATE(std::string uuid_, float x_, float z_, float rx_, float ry_, float rz_, float rw_, float time_)
    : uuid(std::move(uuid_)), x(x_), z(z_), rx(rx_), ry(ry_), rz(rz_), rw(rw_), time(time_) {}

STUSTATE::STUSTATE(std::string_view text) {
  auto p = PartsIfCount(text, kFieldCount);
  if (p.empty()) return;
  uuid = std::string(p[1]);
  x = ParseFloat(p[2]);
  z = ParseFloat(p[3]);
  rx = ParseFloat(p[4]);
  ry = ParseFloat(p[5]);
  rz = ParseFloat(p[6]);
  rw = ParseFloat(p[7]);
  time = ParseFloat(p[8]);
}

std::string STUSTATE::GetString() const {
  return Writer(kLetter)
      .Text(uuid)
      .Fixed(x, 2)
      .Fixed(z, 2)
      .Fixed(rx, 2)
      .Fixed(ry, 2)
      .Fixed(rz, 2)
      .Fixed(rw, 2)
      .Fixed(time, 2)
      .Done();
}

// ---- STUTIME ----
STUTIME::STUTIME(std::string uid_, int eventId_, float x_, float z_, float time_)
    : uid(std::move(uid_)), eventId(eventId_), x(x_), z(z_), time(time_) {}

STUTIME::STUTIME(std::string_view text) {
  auto p = PartsIfCount(text, kFieldCount);
  if (p.empty()) return;
  uid = std::string(p[1]);
  eventId = ParseInt(p[2]);
  x = ParseFloat(p[3]);
  z = ParseFloat(p[4]);
  time = ParseFloat(p[5]);
}

std::string STUTIME::GetString() const {
  return Writer(kLetter).Text(uid).Int(eventId).Fixed(x, 1).Fixed(z, 1).Fixed(time, 3).Done();
}
