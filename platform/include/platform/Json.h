#pragma once
// JSON values of the whole client: members keep their file order and integers stay apart
// from reals, which the configuration tables and the wire formats rely on.
#include <nlohmann/json.hpp>

namespace tb {
using Json = nlohmann::ordered_json;
}
