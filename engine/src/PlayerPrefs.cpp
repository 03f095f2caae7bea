/*
 * Keeps typed key-value settings in one JSON object in memory and writes the whole object to disk
 * after each change. LoadFrom chooses the folder and replaces the values; until it has run, or
 * with an empty folder, nothing reaches the disk. Getters fall back to the caller's default when a
 * key is absent or holds another type.
 */
#include "engine/PlayerPrefs.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "AtomicFile.h"
#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine::PlayerPrefs {
namespace {

using Json = nlohmann::ordered_json;

struct Store {
  std::string file;  // empty: kept in memory only
  Json values = Json::object();
};

Store& S() {
  static Store store;
  return store;
}

void Persist() {
  Store& s = S();
  if (s.file.empty()) return;
  if (!WriteFileAtomically(s.file, s.values.dump(2) + "\n")) Log::Error("PlayerPrefs: cannot save " + s.file);
}

}  // namespace

void LoadFrom(const std::string& folder) {
  Store& s = S();
  s.values = Json::object();
  s.file.clear();
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  s.file = folder + "/playerprefs.json";
  std::string text;
  if (!Resources::ReadWholeFile(s.file, text)) return;
  // With exceptions off, broken text parses to a discarded value, which is_object() rejects like a
  // wrong top-level type.
  Json parsed = Json::parse(text, nullptr, false);
  bool valid = parsed.is_object();
  if (valid)
    for (auto& [k, v] : parsed.items())
      if (!v.is_number() && !v.is_string()) valid = false;
  if (!valid) {
    // Keep the bad file for a look later and start from defaults.
    auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    std::string aside = s.file + ".corrupt-" + std::to_string(stamp);
    // Moved aside because the next Persist() writes to s.file and would replace the bad content.
    std::rename(s.file.c_str(), aside.c_str());
    Log::Error("PlayerPrefs: " + s.file + " is corrupt; kept as " + aside + ", starting from defaults");
    return;
  }
  s.values = std::move(parsed);
}

int GetInt(const std::string& key, int defaultValue) {
  auto it = S().values.find(key);
  return it != S().values.end() && it->is_number_integer() ? it->get<int>() : defaultValue;
}

// Integers do not count as floats: a stored 3 gives the default, a stored 3.0 gives 3.
float GetFloat(const std::string& key, float defaultValue) {
  auto it = S().values.find(key);
  return it != S().values.end() && it->is_number_float() ? it->get<float>() : defaultValue;
}

std::string GetString(const std::string& key, const std::string& defaultValue) {
  auto it = S().values.find(key);
  return it != S().values.end() && it->is_string() ? it->get<std::string>() : defaultValue;
}

void SetInt(const std::string& key, int value) {
  S().values[key] = value;
  Persist();
}

void SetFloat(const std::string& key, float value) {
  // Stored as a floating-point value even when whole, so 2 is written as 2.0 and is still a float
  // after reloading.
  S().values[key] = static_cast<double>(value);
  Persist();
}

void SetString(const std::string& key, const std::string& value) {
  S().values[key] = value;
  Persist();
}

bool HasKey(const std::string& key) { return S().values.contains(key); }

std::string KindOf(const std::string& key) {
  auto it = S().values.find(key);
  if (it == S().values.end()) return {};
  return it->is_number_integer() ? "int" : it->is_number_float() ? "float" : "string";
}

void DeleteKey(const std::string& key) {
  S().values.erase(key);
  Persist();
}

void DeleteAll() {
  S().values = Json::object();
  Persist();
}

// The setters and deleters have already written their changes; this writes the same values again,
// for instance after a failed save.
void Save() { Persist(); }

}  // namespace engine::PlayerPrefs
