#pragma once
// Stored key-value settings in the persistent data folder ("playerprefs.json"). Every change is
// saved at once and the file is replaced atomically (temporary file, flush, rename), so a crash
// never leaves a half-written file. A corrupt file is kept aside and the settings start empty.
#include <string>

namespace engine::PlayerPrefs {
int GetInt(const std::string& key, int defaultValue = 0);
float GetFloat(const std::string& key, float defaultValue = 0);
std::string GetString(const std::string& key, const std::string& defaultValue = "");
void SetInt(const std::string& key, int value);
void SetFloat(const std::string& key, float value);
void SetString(const std::string& key, const std::string& value);
bool HasKey(const std::string& key);
/// Which kind a key holds: "int", "float", "string" or "" when absent.
std::string KindOf(const std::string& key);
void DeleteKey(const std::string& key);
void DeleteAll();
/// Writes the file now (changes already do).
void Save();
/// Reads the settings from `folder` (done by the World from the persistent data folder).
void LoadFrom(const std::string& folder);
}  // namespace engine::PlayerPrefs
