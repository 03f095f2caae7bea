#pragma once
// JSON values of the whole client: members keep their file order and integers stay apart
// from reals, which the configuration tables and the wire formats rely on.
#include <nlohmann/json.hpp>
#include <string_view>

namespace tb {
using Json = nlohmann::ordered_json;

/// Reads one JSON document into a tree with the same result as Json::parse(text, nullptr,
/// false): a discarded value (is_discarded()) when the text is not JSON, and also when arrays and
/// objects nest deeper than `maxDepth`. It reads through tb::JsonDocument (JsonDocument.h), which
/// is what to use where the values are only read.
Json ParseJson(std::string_view text, int maxDepth = 512);
}  // namespace tb
