// A direct reader from text to tb::Json: one pass, no token copies, members appended in file
// order. It accepts exactly what nlohmann's strict parser accepts (RFC 8259, UTF-8 checked, a
// leading byte-order mark skipped, a NUL byte after the document ending the text) and builds
// the same values: non-negative integers unsigned, negative ones signed, integers too large for
// 64 bits and numbers with a point or an exponent real; a repeated member keeps its first place
// and takes the last value.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/Json.h"

namespace tb {
namespace {

class Reader {
 public:
  Reader(std::string_view text, int maxDepth)
      : p_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {}

  bool Document(Json& out) {
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    SkipSpace();
    if (!Value(out, 0)) return false;
    SkipSpace();
    // As in the library, a NUL byte where the next token would start ends the text.
    return p_ == end_ || *p_ == '\0';
  }

 private:
  void SkipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool Literal(const char* word, size_t n) {
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
    p_ += n;
    return true;
  }

  bool Value(Json& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{': return Object(out, depth + 1);
      case '[': return Array(out, depth + 1);
      case '"': {
        std::string s;
        if (!String(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't': return Literal("true", 4) && (out = true, true);
      case 'f': return Literal("false", 5) && (out = false, true);
      case 'n': return Literal("null", 4) && (out = nullptr, true);
      default: return Number(out);
    }
  }

  // Members are gathered in a buffer of this depth first: the object's own list holds constant
  // keys, which a growing list would copy, so it is filled once at its final size.
  bool Object(Json& out, int depth) {
    if (depth > maxDepth_) return false;
    ++p_;
    while (static_cast<int>(Scratch().size()) <= depth) Scratch().emplace_back();
    auto& members = Scratch()[static_cast<size_t>(depth)];  // deque: stays put as deeper ones are added
    members.clear();
    SkipSpace();
    if (p_ < end_ && *p_ == '}') return ++p_, out = Json::object(), true;
    for (;;) {
      SkipSpace();
      std::string key;
      if (p_ == end_ || *p_ != '"' || !String(key)) return false;
      SkipSpace();
      if (p_ == end_ || *p_++ != ':') return false;
      SkipSpace();
      Json value;
      if (!Value(value, depth)) return false;
      auto it = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; });
      if (it != members.end()) it->second = std::move(value);
      else members.emplace_back(std::move(key), std::move(value));
      SkipSpace();
      if (p_ == end_) return false;
      if (*p_ == '}') break;
      if (*p_++ != ',') return false;
    }
    ++p_;
    out = Json::object();
    auto& object = out.get_ref<Json::object_t&>();
    object.reserve(members.size());
    for (auto& [key, value] : members) object.emplace_back(std::move(key), std::move(value));
    members.clear();
    return true;
  }

  // One member buffer per depth, kept by the thread between documents.
  static std::deque<std::vector<std::pair<std::string, Json>>>& Scratch() {
    thread_local std::deque<std::vector<std::pair<std::string, Json>>> scratch;
    return scratch;
  }

  bool Array(Json& out, int depth) {
    if (depth > maxDepth_) return false;
    ++p_;
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    SkipSpace();
    if (p_ < end_ && *p_ == ']') return ++p_, true;
    for (;;) {
      SkipSpace();
      items.emplace_back();
      if (!Value(items.back(), depth)) return false;
      SkipSpace();
      if (p_ == end_) return false;
      if (*p_ == ']') return ++p_, true;
      if (*p_++ != ',') return false;
    }
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool Hex4(unsigned& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      int h = Hex(*p_++);
      if (h < 0) return false;
      out = out << 4 | static_cast<unsigned>(h);
    }
    return true;
  }

  static void AppendUtf8(std::string& s, unsigned cp) {
    if (cp < 0x80) {
      s += static_cast<char>(cp);
    } else if (cp < 0x800) {
      s += static_cast<char>(0xC0 | cp >> 6);
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | cp >> 12);
      s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | cp >> 18);
      s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Length of the well-formed UTF-8 sequence at p_ (RFC 3629), 0 when it is not one.
  size_t Utf8Length() const {
    const auto* u = reinterpret_cast<const unsigned char*>(p_);
    const size_t left = static_cast<size_t>(end_ - p_);
    auto cont = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return i < left && u[i] >= lo && u[i] <= hi; };
    const unsigned c = u[0];
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
  }

  bool String(std::string& s) {
    ++p_;  // the opening quote
    for (;;) {
      // Copy the run of plain characters at once, well-formed UTF-8 sequences included.
      const char* run = p_;
      for (;;) {
        while (p_ < end_ && static_cast<unsigned char>(*p_) >= 0x20 && *p_ != '"' && *p_ != '\\' &&
               static_cast<unsigned char>(*p_) < 0x80)
          ++p_;
        if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x80) break;
        size_t n = Utf8Length();
        if (!n) return false;
        p_ += n;
      }
      s.append(run, static_cast<size_t>(p_ - run));
      if (p_ == end_) return false;
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') return ++p_, true;
      if (c < 0x20) return false;
      // A backslash escape.
      if (++p_ == end_) return false;
      switch (*p_++) {
        case '"': s += '"'; break;
        case '\\': s += '\\'; break;
        case '/': s += '/'; break;
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'n': s += '\n'; break;
        case 'r': s += '\r'; break;
        case 't': s += '\t'; break;
        case 'u': {
          unsigned cp;
          if (!Hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a lone low surrogate
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(s, cp);
          break;
        }
        default: return false;
      }
    }
  }

  bool Number(Json& out) {
    const char* start = p_;
    bool negative = p_ < end_ && *p_ == '-';
    if (negative) ++p_;
    auto digits = [&] {
      const char* from = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ - from;
    };
    if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
    if (*p_ == '0') ++p_;
    else digits();
    bool real = false;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
      real = true;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
      real = true;
    }
    if (!real) {
      if (negative) {
        std::int64_t v;
        auto r = std::from_chars(start, p_, v);
        if (r.ec == std::errc() && r.ptr == p_) return out = v, true;
      } else {
        std::uint64_t v;
        auto r = std::from_chars(start, p_, v);
        if (r.ec == std::errc() && r.ptr == p_) return out = v, true;
      }
    }
    // Too large for 64 bits, or written as a real; a real too large to hold is an error, one too
    // small reads as the nearest value there is.
    double v;
    auto r = std::from_chars(start, p_, v);
    if (r.ec == std::errc::result_out_of_range) v = std::strtod(std::string(start, p_).c_str(), nullptr);
    else if (r.ec != std::errc() || r.ptr != p_) return false;
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
  }

  const char* p_;
  const char* end_;
  int maxDepth_;
};

}  // namespace

Json ParseJson(std::string_view text, int maxDepth) {
  Json out;
  if (!Reader(text, maxDepth).Document(out)) return Json(Json::value_t::discarded);
  return out;
}

}  // namespace tb
