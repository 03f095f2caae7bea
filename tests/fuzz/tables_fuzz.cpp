// Fuzzes the readers of the configuration tables and of the client settings file, which a
// person or a bad download may have damaged. The first byte picks the reader; the rest is the
// file's text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/CollectConfig.h"
#include "config/EffectConfig.h"
#include "config/ErrorConfig.h"
#include "config/ItemConfig.h"
#include "config/ShopConfig.h"
#include "config/SkinConfig.h"
#include "engine/Log.h"
#include "platform/Json.h"
#include "session/VertionConfig.h"

namespace {

template <class Table>
void ReadTable(const tb::Json& json) {
  Table table;
  std::string error;
  table.Do(json, &error);
}

void Tables(const std::string& text) {
  const tb::Json json = tb::Json::parse(text, nullptr, false);
  if (json.is_discarded()) return;
  ReadTable<ItemConfig>(json);
  ReadTable<EffectConfig>(json);
  ReadTable<ShopConfig>(json);
  ReadTable<SkinConfig>(json);
  ReadTable<CollectConfig>(json);
  ReadTable<ErrorConfig>(json);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (engine::Log::SetQuiet(true), true);
  (void)quiet;
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) VertionConfig().Read(text);
  else Tables(text);
  return 0;
}
