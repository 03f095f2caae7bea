#include "session/UserInfo.h"

UserInfo& UserInfo::Instance() {
  static UserInfo instance;
  return instance;
}
