// Reading the values of a JsonDocument, and the document's block when it is copied.
#include "platform/JsonDocument.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace tb {

using json_detail::Kind;
using json_detail::Node;

namespace json_detail {
// Never returns: wanted "number" and actual "string" throw "JSON value must be a number, but is
// string".
void TypeMismatch(const char* wanted, const char* actual) {
  throw std::invalid_argument(std::string("JSON value must be a ") + wanted + ", but is " + actual);
}
}  // namespace json_detail

namespace {

// Both offsets index the same `chars`. Comparing lengths first keeps memcmp inside both keys.
bool SameKey(const Node& a, const Node& b, const char* chars) {
  return a.count == b.count && std::memcmp(chars + a.ref.offset, chars + b.ref.offset, a.count) == 0;
}

}  // namespace

const char* JsonValue::type_name() const {
  switch (node_->kind) {
    case Kind::Null: return "null";
    case Kind::False:
    case Kind::True: return "boolean";
    case Kind::Unsigned:
    case Kind::Signed:
    case Kind::Real: return "number";
    case Kind::String: return "string";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
    case Kind::Discarded: return "discarded";
  }
  return "unknown";
}

// Walks the members in text order, key node then value. The walk goes on after a match so that the
// last duplicate wins: in {"a":1,"b":2,"a":3} the key "a" finds 3. Null when this is not an object
// or has no such key.
const Node* JsonValue::Find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const Node* found = nullptr;
  const Node* member = node_ + 1;
  for (std::uint32_t i = 0; i < node_->count; ++i) {
    const Node* value = member + 1;
    if (member->count == key.size() && std::memcmp(chars_ + member->ref.offset, key.data(), key.size()) == 0)
      found = value;
    // Steps over the value with everything nested in it: for [1,2] the span is 3, the array node
    // and its two numbers.
    member = value + json_detail::Span(*value);
  }
  return found;
}

// A scalar counts as one element, null as none. For an object the stored count includes repeated
// keys, so they are sifted out here by comparing each key with all later ones, which takes
// quadratic time.
std::size_t JsonValue::size() const {
  switch (node_->kind) {
    case Kind::Null:
    case Kind::Discarded: return 0;
    case Kind::Array: return node_->count;
    case Kind::Object: {
      // Members whose key is not written again later.
      std::size_t distinct = 0;
      const Node* member = node_ + 1;
      for (std::uint32_t i = 0; i < node_->count; ++i) {
        const Node* next = member + 1 + json_detail::Span(member[1]);
        bool again = false;
        // The object's span marks the end of its last member. For {"a":1,"b":2,"a":3} the first
        // "a" is met again, so the result is 2.
        for (const Node* later = next; !again && later < node_ + node_->ref.span; later += 1 + json_detail::Span(later[1]))
          again = SameKey(*member, *later, chars_);
        distinct += again ? 0 : 1;
        member = next;
      }
      return distinct;
    }
    default: return 1;
  }
}

// A missing key and a non-object both give the shared null, so chained lookups such as v["a"]["b"]
// need no check in between. An absent member looks the same as one written as null.
JsonValue JsonValue::operator[](std::string_view key) const {
  const Node* value = Find(key);
  return value ? JsonValue(value, chars_) : JsonValue(&json_detail::kNull, nullptr);
}

// Also throws out_of_range when this value is not an object, since Find returns null for both
// cases.
JsonValue JsonValue::at(std::string_view key) const {
  const Node* value = Find(key);
  if (!value) throw std::out_of_range("JSON member '" + std::string(key) + "' not found");
  return JsonValue(value, chars_);
}

std::string JsonValue::dump() const { return ToJson(*this).dump(); }

// Recurses once per nesting level, so stack use follows the depth that Parse was told to accept.
Json ToJson(const JsonValue& value) {
  switch (value.node_->kind) {
    case Kind::Null: return nullptr;
    case Kind::False: return false;
    case Kind::True: return true;
    case Kind::Unsigned: return value.node_->u;
    case Kind::Signed: return value.node_->i;
    case Kind::Real: return value.node_->d;
    case Kind::String: return value.get<std::string>();
    case Kind::Discarded: return Json(Json::value_t::discarded);
    case Kind::Array: {
      Json out = Json::array();
      auto& items = out.get_ref<Json::array_t&>();
      items.reserve(value.node_->count);
      for (const JsonValue& item : value) items.push_back(ToJson(item));
      return out;
    }
    case Kind::Object: break;
  }
  // A member written twice keeps its first place and takes its last value, as in the library.
  Json out = Json::object();
  auto& members = out.get_ref<Json::object_t&>();
  // The count includes duplicates, so this may reserve more than is filled.
  members.reserve(value.node_->count);
  const Node* member = value.node_ + 1;
  for (std::uint32_t i = 0; i < value.node_->count; ++i) {
    const JsonValue key(member, value.chars_), item(member + 1, value.chars_);
    members[key.get<std::string>()] = ToJson(item);
    member += 1 + json_detail::Span(member[1]);
  }
  return out;
}

// Goes through text: invalid UTF-8 is replaced instead of making dump throw, and the depth limit
// is lifted.
JsonDocument::JsonDocument(const Json& value)
    : JsonDocument(Parse(value.dump(-1, ' ', false, Json::error_handler_t::replace), std::numeric_limits<int>::max())) {}

// The base copy still points into the other's block, so both pointers are moved to the same
// positions in the new one. Without a block there is nothing to rebase.
JsonDocument::JsonDocument(const JsonDocument& other) : JsonValue(other) {
  if (!other.block_) return;
  blockNodes_ = other.blockNodes_;
  block_ = std::make_unique_for_overwrite<Node[]>(blockNodes_);
  std::memcpy(block_.get(), other.block_.get(), blockNodes_ * sizeof(Node));
  node_ = block_.get() + (other.node_ - other.block_.get());
  chars_ = reinterpret_cast<const char*>(block_.get()) + (other.chars_ - reinterpret_cast<const char*>(other.block_.get()));
}

// The heap block keeps its address, so the copied pointers stay valid. The source is left reading
// as null.
JsonDocument::JsonDocument(JsonDocument&& other) noexcept
    : JsonValue(other), block_(std::move(other.block_)), blockNodes_(other.blockNodes_) {
  other.node_ = &json_detail::kNull;
  other.chars_ = nullptr;
  other.blockNodes_ = 0;
}

JsonDocument& JsonDocument::operator=(const JsonDocument& other) {
  // The copy is complete before the move replaces anything, so a failed allocation leaves this
  // document unchanged.
  if (this != &other) *this = JsonDocument(other);
  return *this;
}

JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
  // Without this check a self-move would end with the value reset to null.
  if (this == &other) return *this;
  node_ = other.node_;
  chars_ = other.chars_;
  // Frees the old block, so values taken from this document earlier dangle from here on.
  block_ = std::move(other.block_);
  blockNodes_ = other.blockNodes_;
  other.node_ = &json_detail::kNull;
  other.chars_ = nullptr;
  other.blockNodes_ = 0;
  return *this;
}

}  // namespace tb
