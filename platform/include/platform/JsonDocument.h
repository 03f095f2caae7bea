#pragma once
// Read-only JSON documents: what the protocol client makes of every message body. A document
// is read in one pass into one block (its values, then the characters of its strings) that is
// freed at once; its values are small handles into that block. The members they offer are
// named as tb::Json's, so code that reads a body (MessageBody) reads either kind of tree.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/Json.h"

namespace tb {

namespace json_detail {

enum class Kind : std::uint8_t { Null, False, True, Unsigned, Signed, Real, String, Array, Object, Discarded };

// One value of a document, 16 bytes. An array's elements follow it, an object's members follow
// it as key and value; `ref.span` lets a reader step over a whole array or object.
struct Node {
  Kind kind;
  std::uint32_t count;  // String: bytes; Array: elements; Object: members as written
  struct Ref {
    std::uint32_t offset;  // String: where its bytes start in the document's characters
    std::uint32_t span;    // Array, Object: nodes in it, itself included
  };
  union {
    std::uint64_t u;
    std::int64_t i;
    double d;
    Ref ref;
  };
};

inline constexpr Node kNull{Kind::Null, 0, {}};
inline constexpr Node kDiscarded{Kind::Discarded, 0, {}};

inline std::uint32_t Span(const Node& n) { return n.kind == Kind::Array || n.kind == Kind::Object ? n.ref.span : 1; }

[[noreturn]] void TypeMismatch(const char* wanted, const char* actual);

}  // namespace json_detail

/// One value of a JsonDocument, valid while the document lives. As in tb::Json: non-negative
/// integers are unsigned, negative ones signed, anything with a point or an exponent (or too
/// large for 64 bits) real; a member written twice reads as its last value.
class JsonValue {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = JsonValue;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = JsonValue;
    Iterator() = default;
    JsonValue operator*() const { return JsonValue(at_, chars_); }
    Iterator& operator++() {
      at_ += json_detail::Span(*at_);
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    friend class JsonValue;
    Iterator(const json_detail::Node* at, const char* chars) : at_(at), chars_(chars) {}
    const json_detail::Node* at_ = nullptr;
    const char* chars_ = nullptr;
  };

  bool is_null() const { return Is(json_detail::Kind::Null); }
  bool is_boolean() const { return Is(json_detail::Kind::False) || Is(json_detail::Kind::True); }
  bool is_number() const { return is_number_integer() || is_number_float(); }
  bool is_number_integer() const { return Is(json_detail::Kind::Unsigned) || Is(json_detail::Kind::Signed); }
  bool is_number_unsigned() const { return Is(json_detail::Kind::Unsigned); }
  bool is_number_float() const { return Is(json_detail::Kind::Real); }
  bool is_string() const { return Is(json_detail::Kind::String); }
  bool is_array() const { return Is(json_detail::Kind::Array); }
  bool is_object() const { return Is(json_detail::Kind::Object); }
  /// A document whose text was not JSON.
  bool is_discarded() const { return Is(json_detail::Kind::Discarded); }
  /// "null", "boolean", "number", "string", "array", "object" or "discarded".
  const char* type_name() const;

  /// Elements of an array, members of an object (a member written twice counting once), 0 for
  /// null and 1 for anything else.
  std::size_t size() const;
  /// The object has a member `key`.
  bool contains(std::string_view key) const { return Find(key) != nullptr; }
  /// The member `key`; a null value when there is none or this is not an object.
  JsonValue operator[](std::string_view key) const;
  /// The member `key`; throws std::out_of_range when there is none.
  JsonValue at(std::string_view key) const;
  /// The elements of an array; for anything else an empty range.
  Iterator begin() const { return Iterator(is_array() ? node_ + 1 : node_, chars_); }
  Iterator end() const { return Iterator(node_ + (is_array() ? node_->ref.span : 0), chars_); }

  /// The value as std::string (a string), bool (a boolean) or an arithmetic type (a number,
  /// converted as by static_cast); throws std::invalid_argument for any other kind.
  template <class T>
  T get() const {
    using json_detail::Kind;
    if constexpr (std::is_same_v<T, std::string>) {
      if (!is_string()) json_detail::TypeMismatch("string", type_name());
      return std::string(chars_ + node_->ref.offset, node_->count);
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!is_boolean()) json_detail::TypeMismatch("boolean", type_name());
      return Is(Kind::True);
    } else {
      static_assert(std::is_arithmetic_v<T>, "JsonValue::get reads strings, booleans and numbers");
      switch (node_->kind) {
        case Kind::Unsigned: return static_cast<T>(node_->u);
        case Kind::Signed: return static_cast<T>(node_->i);
        case Kind::Real: return static_cast<T>(node_->d);
        default: json_detail::TypeMismatch("number", type_name());
      }
    }
  }

  /// The value's JSON text, written as tb::Json writes it.
  std::string dump() const;

 protected:
  JsonValue(const json_detail::Node* node, const char* chars) : node_(node), chars_(chars) {}
  bool Is(json_detail::Kind kind) const { return node_->kind == kind; }
  // The value of member `key` (the last one written), nullptr when there is none.
  const json_detail::Node* Find(std::string_view key) const;

  const json_detail::Node* node_;
  const char* chars_;  // the document's characters, which string values point into

  friend Json ToJson(const JsonValue& value);
};

/// A whole JSON text read into one block; the document is its root value.
class JsonDocument : public JsonValue {
 public:
  /// null.
  JsonDocument() : JsonValue(&json_detail::kNull, nullptr) {}
  /// The same value as `value`, read from its text.
  explicit JsonDocument(const Json& value);
  JsonDocument(const JsonDocument& other);
  JsonDocument(JsonDocument&& other) noexcept;
  JsonDocument& operator=(const JsonDocument& other);
  JsonDocument& operator=(JsonDocument&& other) noexcept;
  ~JsonDocument() = default;

  /// Reads `text` as nlohmann's strict parser does (RFC 8259, UTF-8 checked, a leading
  /// byte-order mark skipped, a NUL byte after the document ending the text); a discarded
  /// document when it is not JSON, when arrays and objects nest deeper than `maxDepth`, or when
  /// the text is longer than 2 GiB.
  static JsonDocument Parse(std::string_view text, int maxDepth = 512);

 private:
  std::unique_ptr<json_detail::Node[]> block_;  // the values, then the characters
  std::size_t blockNodes_ = 0;                   // the block's length in nodes
};

/// The value as a tb::Json tree (where a tree that can change is needed).
Json ToJson(const JsonValue& value);

}  // namespace tb
