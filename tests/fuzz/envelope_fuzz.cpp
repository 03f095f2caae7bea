// Any datagram must parse without crashing; a uid and record cut out of one must survive being
// wrapped again and parsed back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "session/RelayEnvelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RelayEnvelope::Received out;
  RelayEnvelope::ParseResult r = RelayEnvelope::Parse(std::span<const std::uint8_t>(data, size), out);
  if (r != RelayEnvelope::ParseResult::Ok) return 0;
  if (out.record.empty() || out.uid.find(',') != std::string::npos) std::abort();
  RelayEnvelope::Received back;
  if (RelayEnvelope::Parse(std::string_view(RelayEnvelope::Build(out.uid, "3", out.record)), back) !=
          RelayEnvelope::ParseResult::Ok ||
      back.uid != out.uid || back.record != out.record)
    std::abort();
  return 0;
}
