// The reader from text to a JsonDocument: one pass without recursion, values appended in text
// order to a buffer the thread keeps, then copied into the document's one block with the text
// (strings without escapes point into it) and the strings that had escapes, decoded. It accepts
// exactly what nlohmann's strict parser accepts and reads the same values (see JsonDocument.h).
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/JsonDocument.h"

namespace tb {
namespace {

using json_detail::Kind;
using json_detail::Node;

// What the reader builds before the document takes it, kept by the thread between texts.
struct Scratch {
  std::vector<Node> nodes;
  std::vector<std::uint32_t> open;  // the arrays and objects not closed yet, innermost last
  std::string decoded;              // strings that had escapes

  void Clear() {
    nodes.clear();
    open.clear();
    decoded.clear();
  }
  // A huge text must not hold its buffers for the thread's whole life.
  void Trim() {
    constexpr std::size_t kKeep = 64 * 1024;
    if (nodes.capacity() > kKeep) std::vector<Node>().swap(nodes);
    if (open.capacity() > kKeep) std::vector<std::uint32_t>().swap(open);
    if (decoded.capacity() > kKeep * sizeof(Node)) std::string().swap(decoded);
  }
};

Scratch& TheScratch() {
  thread_local Scratch scratch;
  return scratch;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The first byte at or after `p` that ends a run of plain string characters: a quote, a
// backslash, a control character or a byte of a multi-byte UTF-8 sequence; `end` when none.
const char* PlainEnd(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: per byte, the high bit of each term is set where the byte is a
    // quote, a backslash, below 0x20, or 0x80 or above. Borrows only run upwards from a byte that
    // is one of those, so the lowest flagged byte is the first of them.
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    while (end - p >= 8) {
      std::uint64_t x;
      std::memcpy(&x, p, 8);
      const std::uint64_t quote = x ^ (kOnes * '"'), backslash = x ^ (kOnes * '\\');
      const std::uint64_t flags =
          (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | ((x - kOnes * 0x20) & ~x) | x) & kHighs;
      if (flags) return p + (std::countr_zero(flags) >> 3);
      p += 8;
    }
  }
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
    ++p;
  }
  return p;
}

class Reader {
 public:
  Reader(std::string_view text, Scratch& scratch)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), s_(scratch) {}

  bool Document(int maxDepth) {
    const std::size_t deepest = maxDepth > 0 ? static_cast<std::size_t>(maxDepth) : 0;
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    SkipSpace();
    for (;;) {
      // A value starts here.
      if (p_ == end_) return false;
      switch (*p_) {
        case '{':
        case '[': {
          if (s_.open.size() >= deepest) return false;
          const bool object = *p_++ == '{';
          s_.open.push_back(static_cast<std::uint32_t>(s_.nodes.size()));
          s_.nodes.push_back(Node{object ? Kind::Object : Kind::Array, 0, {}});
          SkipSpace();
          if (p_ < end_ && *p_ == (object ? '}' : ']')) {
            ++p_;
            Close();
            break;
          }
          if (object && !Key()) return false;
          continue;
        }
        case '"':
          if (!String()) return false;
          break;
        case 't':
          if (!Literal("true", Kind::True)) return false;
          break;
        case 'f':
          if (!Literal("false", Kind::False)) return false;
          break;
        case 'n':
          if (!Literal("null", Kind::Null)) return false;
          break;
        default:
          if (!Number()) return false;
      }
      // A value has ended: the innermost open array or object goes on or closes.
      for (;;) {
        if (s_.open.empty()) {
          SkipSpace();
          // As in the library, a NUL byte where the next token would start ends the text.
          return p_ == end_ || *p_ == '\0';
        }
        Node& in = s_.nodes[s_.open.back()];
        ++in.count;
        SkipSpace();
        if (p_ == end_) return false;
        const char c = *p_++;
        const bool object = in.kind == Kind::Object;
        if (c == ',') {
          SkipSpace();
          if (object && !Key()) return false;
          break;
        }
        if (c != (object ? '}' : ']')) return false;
        Close();
      }
    }
  }

 private:
  void SkipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  void Close() {
    const std::uint32_t at = s_.open.back();
    s_.open.pop_back();
    s_.nodes[at].ref.span = static_cast<std::uint32_t>(s_.nodes.size() - at);
  }

  bool Literal(std::string_view word, Kind kind) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) return false;
    p_ += word.size();
    s_.nodes.push_back(Node{kind, 0, {}});
    return true;
  }

  // A member's key and its colon.
  bool Key() {
    if (p_ == end_ || *p_ != '"' || !String()) return false;
    SkipSpace();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    SkipSpace();
    return true;
  }

  void PushString(std::size_t offset, std::size_t length) {
    Node n{Kind::String, static_cast<std::uint32_t>(length), {}};
    n.ref.offset = static_cast<std::uint32_t>(offset);
    s_.nodes.push_back(n);
  }

  // Length of the well-formed UTF-8 sequence at p_ (RFC 3629), 0 when it is not one.
  std::size_t Utf8Length() const {
    const auto* u = reinterpret_cast<const unsigned char*>(p_);
    const auto left = static_cast<std::size_t>(end_ - p_);
    auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return i < left && u[i] >= lo && u[i] <= hi; };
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

  // Steps over plain characters, well-formed UTF-8 sequences included; false at a malformed one.
  bool PlainRun() {
    for (;;) {
      p_ = PlainEnd(p_, end_);
      if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x80) return true;
      do {
        const std::size_t n = Utf8Length();
        if (!n) return false;
        p_ += n;
      } while (p_ < end_ && static_cast<unsigned char>(*p_) >= 0x80);
    }
  }

  bool String() {
    const char* start = ++p_;  // past the opening quote
    if (!PlainRun() || p_ == end_) return false;
    if (*p_ == '"') {
      PushString(static_cast<std::size_t>(start - begin_), static_cast<std::size_t>(p_ - start));
      ++p_;
      return true;
    }
    if (*p_ != '\\') return false;  // a control character
    // With escapes the string is decoded after the text in the document's characters.
    const std::size_t at = s_.decoded.size();
    s_.decoded.append(start, static_cast<std::size_t>(p_ - start));
    for (;;) {
      if (!Escape()) return false;
      const char* run = p_;
      if (!PlainRun()) return false;
      s_.decoded.append(run, static_cast<std::size_t>(p_ - run));
      if (p_ == end_) return false;
      if (*p_ == '"') break;
      if (*p_ != '\\') return false;
    }
    ++p_;
    PushString(static_cast<std::size_t>(end_ - begin_) + at, s_.decoded.size() - at);
    return true;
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
      const int h = Hex(*p_++);
      if (h < 0) return false;
      out = out << 4 | static_cast<unsigned>(h);
    }
    return true;
  }

  void AppendUtf8(unsigned cp) {
    std::string& s = s_.decoded;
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

  // The escape at p_ (a backslash), decoded.
  bool Escape() {
    if (++p_ == end_) return false;
    std::string& s = s_.decoded;
    switch (*p_++) {
      case '"': s += '"'; return true;
      case '\\': s += '\\'; return true;
      case '/': s += '/'; return true;
      case 'b': s += '\b'; return true;
      case 'f': s += '\f'; return true;
      case 'n': s += '\n'; return true;
      case 'r': s += '\r'; return true;
      case 't': s += '\t'; return true;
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
        AppendUtf8(cp);
        return true;
      }
      default: return false;
    }
  }

  bool Digits() {
    const char* from = p_;
    while (p_ < end_ && Digit(*p_)) ++p_;
    return p_ != from;
  }

  bool Number() {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_ || !Digit(*p_)) return false;
    // Up to 19 digits the value is exact in 64 bits; longer ones are read again below.
    const char* digits = p_;
    std::uint64_t v = 0;
    if (*p_ == '0') ++p_;
    else
      while (p_ < end_ && Digit(*p_)) v = v * 10 + static_cast<std::uint64_t>(*p_++ - '0');
    const auto length = static_cast<std::size_t>(p_ - digits);
    bool real = false;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (!Digits()) return false;
      real = true;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!Digits()) return false;
      real = true;
    }
    Node n{Kind::Unsigned, 0, {}};
    if (!real && length <= 19) {
      constexpr std::uint64_t kLowest = std::uint64_t{1} << 63;  // the magnitude of INT64_MIN
      if (!negative) {
        n.u = v;
        return s_.nodes.push_back(n), true;
      }
      if (v <= kLowest) {
        n.kind = Kind::Signed;
        n.i = v == kLowest ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(v);
        return s_.nodes.push_back(n), true;
      }
    } else if (!real && !negative) {
      auto r = std::from_chars(start, p_, n.u);
      if (r.ec == std::errc() && r.ptr == p_) return s_.nodes.push_back(n), true;
    }
    // Too large for 64 bits, or written as a real; a real too large to hold is an error, one too
    // small reads as the nearest value there is.
    double d;
    auto r = std::from_chars(start, p_, d);
    if (r.ec == std::errc::result_out_of_range) d = std::strtod(std::string(start, p_).c_str(), nullptr);
    else if (r.ec != std::errc() || r.ptr != p_) return false;
    if (!std::isfinite(d)) return false;
    n.kind = Kind::Real;
    n.d = d;
    s_.nodes.push_back(n);
    return true;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  Scratch& s_;
};

}  // namespace

JsonDocument JsonDocument::Parse(std::string_view text, int maxDepth) {
  JsonDocument doc;
  doc.node_ = &json_detail::kDiscarded;
  // Offsets into the characters (the text and its decoded strings, never longer than the text)
  // are 32 bits.
  if (text.size() > std::numeric_limits<std::uint32_t>::max() / 2) return doc;
  Scratch& s = TheScratch();
  s.Clear();
  if (Reader(text, s).Document(maxDepth)) {
    // One block: the values, then the text, then the decoded strings.
    const std::size_t values = s.nodes.size(), chars = text.size() + s.decoded.size();
    doc.blockNodes_ = values + (chars + sizeof(Node) - 1) / sizeof(Node);
    doc.block_ = std::make_unique_for_overwrite<Node[]>(doc.blockNodes_);
    std::memcpy(doc.block_.get(), s.nodes.data(), values * sizeof(Node));
    char* at = reinterpret_cast<char*>(doc.block_.get() + values);
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    if (!s.decoded.empty()) std::memcpy(at + text.size(), s.decoded.data(), s.decoded.size());
    doc.node_ = doc.block_.get();
    doc.chars_ = at;
  }
  s.Trim();
  return doc;
}

Json ParseJson(std::string_view text, int maxDepth) {
  const JsonDocument doc = JsonDocument::Parse(text, maxDepth);
  if (doc.is_discarded()) return Json(Json::value_t::discarded);
  return ToJson(doc);
}

}  // namespace tb
