/*
 * Holds the strict value readers the tables share. Each tests the JSON kind and otherwise goes
 * through Wrong, whose FormatError is caught by Guard, so one bad value ends that table's load.
 */
#include "config/TableReader.h"

#include "engine/Log.h"

namespace tb::config {

namespace {
const char* KindName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a real";
    case Json::value_t::string: return "a text";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "a value";
  }
}

// Marked noreturn so that the readers can end with this call and return no value.
[[noreturn]] void Wrong(const Json& v, const std::string& where, const char* wanted) {
  throw FormatError(where + ": expected " + wanted + ", found " + KindName(v));
}
}  // namespace

std::string Where(const std::string& array, size_t element, const std::string& member) {
  std::string out = array + "[" + std::to_string(element) + "]";
  // With no member the location names the row itself, such as Throw[2].
  if (!member.empty()) out += "." + member;
  return out;
}

int32_t ReadInt(const Json& v, const std::string& where) {
  if (v.is_number_integer()) return static_cast<int32_t>(v.get<int64_t>());
  if (v.is_number_unsigned()) return static_cast<int32_t>(v.get<uint64_t>());
  Wrong(v, where, "an integer");
}

float ReadReal(const Json& v, const std::string& where) {
  // 3.0 passes but 3 is refused, because the parser stores it as an integer.
  if (v.is_number_float()) return static_cast<float>(v.get<double>());
  Wrong(v, where, "a real");
}

std::string ReadText(const Json& v, const std::string& where) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  Wrong(v, where, "a text");
}

// Defined here so that the Guard template in the header can log without including the engine's log
// header.
void Log(const std::string& line) { engine::Log::Info(line); }
void LogError(const std::string& line) { engine::Log::Error(line); }

}  // namespace tb::config
