/*
 * Creates the shared movement settings on the first GetInstance call, which also logs the device
 * type.
 */
#include "character/Setting.h"

#include "engine/Application.h"
#include "engine/Log.h"

Setting& Setting::GetInstance() {
  static Setting instance;
  return instance;
}

Setting::Setting() {
  engine::Log::Info(std::string("Setting device type: ") + (engine::Application::isHeadless() ? "headless" : "desktop"));
}
