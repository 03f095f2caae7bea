#pragma once
// Puts the game's run-wide singletons back to their first-use state between test cases.
#include "config/CollectConfig.h"
#include "config/ConfigManager.h"
#include "config/EffectConfig.h"
#include "config/ErrorConfig.h"
#include "config/ItemConfig.h"
#include "config/ShopConfig.h"
#include "config/SkinConfig.h"
#include "ui/SoundSet.h"

namespace tbtest {

/// Empties the six configuration tables and lets the next ConfigManager load them again.
inline void ResetConfigTables() {
  ConfigManager::_loaded = false;
  ItemConfig::Instance().Clear();
  EffectConfig::Instance().Clear();
  ShopConfig::Instance().Clear();
  SkinConfig::Instance().Clear();
  CollectConfig::Instance().Clear();
  ErrorConfig::Instance().Clear();
}

/// Forgets every registered sound source and reads the channels from the stored settings again.
inline void ResetSoundChannels() {
  SoundSet::Instance().Clear();
  SoundSet::Instance().ReadStored();
}

}  // namespace tbtest
