#pragma once
// Comparing what the client's JSON reader made of a text with what nlohmann's strict parser made
// of it: as trees (kinds, values, member order) and through the document's own accessors.
#include <bit>
#include <cstdint>
#include <string>

#include "platform/JsonDocument.h"

namespace tbtest {

/// The same tree: kinds (unsigned, signed and real apart), values and member order.
inline bool SameTree(const tb::Json& a, const tb::Json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
      if (ia.key() != ib.key() || !SameTree(*ia, *ib)) return false;
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!SameTree(a[i], b[i])) return false;
    return true;
  }
  if (a.is_number_float()) return std::bit_cast<std::uint64_t>(a.get<double>()) == std::bit_cast<std::uint64_t>(b.get<double>());
  return a == b;
}

/// Where `value`, read through its accessors, first differs from `tree` (a path such as
/// `.list[2]`); empty when it holds the same.
inline std::string Difference(const tb::JsonValue& value, const tb::Json& tree, const std::string& at = "") {
  const bool kinds[] = {value.is_null() == tree.is_null(),
                        value.is_boolean() == tree.is_boolean(),
                        value.is_number() == tree.is_number(),
                        value.is_number_integer() == tree.is_number_integer(),
                        value.is_number_unsigned() == tree.is_number_unsigned(),
                        value.is_number_float() == tree.is_number_float(),
                        value.is_string() == tree.is_string(),
                        value.is_array() == tree.is_array(),
                        value.is_object() == tree.is_object(),
                        value.is_discarded() == tree.is_discarded()};
  for (bool same : kinds)
    if (!same) return at + " (kind " + value.type_name() + " against " + tree.type_name() + ")";
  if (std::string(value.type_name()) != tree.type_name()) return at + " (type name)";
  if (value.size() != tree.size()) return at + " (size)";
  if (tree.is_boolean() && value.get<bool>() != tree.get<bool>()) return at;
  if (tree.is_string() && value.get<std::string>() != tree.get<std::string>()) return at;
  if (tree.is_number_unsigned() && value.get<std::uint64_t>() != tree.get<std::uint64_t>()) return at;
  if (tree.is_number_integer() && value.get<std::int64_t>() != tree.get<std::int64_t>()) return at;
  if (tree.is_number_float() &&
      std::bit_cast<std::uint64_t>(value.get<double>()) != std::bit_cast<std::uint64_t>(tree.get<double>()))
    return at;
  if (tree.is_array()) {
    std::size_t i = 0;
    auto it = value.begin();
    for (; it != value.end() && i < tree.size(); ++it, ++i)
      if (std::string d = Difference(*it, tree[i], at + "[" + std::to_string(i) + "]"); !d.empty()) return d;
    if (it != value.end() || i != tree.size()) return at + " (elements)";
  } else if (value.begin() != value.end()) {
    return at + " (only arrays have elements)";
  }
  if (tree.is_object()) {
    for (const auto& [key, item] : tree.items()) {
      if (!value.contains(key)) return at + "." + key + " (missing)";
      if (std::string d = Difference(value[key], item, at + "." + key); !d.empty()) return d;
      if (std::string d = Difference(value.at(key), item, at + "." + key + " by at"); !d.empty()) return d;
    }
    // A key the tree cannot hold: text with a byte that is never UTF-8.
    if (value.contains("\xFF") || !value["\xFF"].is_null()) return at + " (a member that is not there)";
  } else if (value.contains("") || !value[""].is_null()) {
    return at + " (members outside an object)";
  }
  return "";
}

}  // namespace tbtest
