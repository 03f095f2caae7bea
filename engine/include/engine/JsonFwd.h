#pragma once
// The engine's JSON value, declared only: members keep their file order and integers stay apart
// from reals. Headers pass values by reference; the units that read or write them include
// <nlohmann/json.hpp>.
#include <nlohmann/json_fwd.hpp>

namespace engine {
using Json = nlohmann::ordered_json;
}
