#include "session/VertionConfig.h"

VertionConfig& VertionConfig::Instance() {
  static VertionConfig instance;
  return instance;
}
