/*
 * Holds the project's layers, tags, gravity and the layer pairs that do not collide, read from
 * Settings.json. Load fills a fresh state and copies it over the shared one, so settings missing
 * from the file get their defaults and not earlier values. When loading fails, the shared state
 * goes back to the defaults. The lookups read that shared state directly.
 */
#include "engine/Settings.h"

#include <set>
#include <utility>
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Registry.h"

namespace engine {
namespace {

struct ProjectState {
  std::vector<std::string> layers{"Default"};
  std::vector<std::string> tags{"Untagged"};
  std::set<std::pair<int, int>> ignored;  // layer pairs that never meet, smaller index first
  Vector3 gravity{0, -9.81f, 0};
};

ProjectState& P() {
  static ProjectState state;
  return state;
}

}  // namespace

namespace LayerMask {
// Returns the first match, or -1 for an unknown name.
int NameToLayer(std::string_view name) {
  auto& l = P().layers;
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i] == name) return static_cast<int>(i);
  return -1;
}
std::string LayerToName(int layer) {
  auto& l = P().layers;
  return layer >= 0 && layer < static_cast<int>(l.size()) ? l[layer] : std::string{};
}
// Sets one bit per layer and skips unknown names. With the layers Default, Water and Enemy, asking
// for Default and Enemy gives 1 | 4 = 5.
int GetMask(std::initializer_list<std::string_view> names) {
  int mask = 0;
  for (auto n : names)
    if (int l = NameToLayer(n); l >= 0) mask |= 1 << l;
  return mask;
}
}  // namespace LayerMask

namespace ProjectSettings {

bool Load(const std::string& contentRoot) {
  ProjectState fresh;
  std::string file = contentRoot + "/Settings.json";
  std::string text;
  if (!Resources::ReadWholeFile(file, text)) {
    Log::Error("Settings: cannot read " + file + "; using the default layer only");
    P() = fresh;
    return false;
  }
  Json j = Json::parse(text, nullptr, false);
  // Resets the shared state because it may already hold the new layers and tags by the time a
  // physics error is found. It returns false so that callers can return its result directly.
  auto fail = [&](const std::string& why) {
    Log::Error("Settings: " + file + ": " + why + "; using the default layer only");
    P() = ProjectState{};
    return false;
  };
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  if (j.contains("layers")) {
    // A layer mask is an int with one bit per layer, which limits the count to 32.
    if (!j["layers"].is_array() || j["layers"].size() > 32) return fail("\"layers\" must be a list of up to 32 names");
    // The file's list replaces the default, so "Default" exists afterwards only if the file names
    // it.
    fresh.layers.clear();
    for (auto& l : j["layers"]) {
      if (!l.is_string()) return fail("\"layers\" must hold texts");
      fresh.layers.push_back(l.get<std::string>());
    }
  }
  if (j.contains("tags")) {
    if (!j["tags"].is_array()) return fail("\"tags\" must be a list");
    for (auto& t : j["tags"]) {
      if (!t.is_string()) return fail("\"tags\" must hold texts");
      // "Untagged" is already the first entry of a fresh state.
      if (t.get<std::string>() != "Untagged") fresh.tags.push_back(t.get<std::string>());
    }
  }
  P() = fresh;  // layers must be known to read the matrix
  if (j.contains("physics")) {
    const Json& ph = j["physics"];
    if (!ph.is_object()) return fail("\"physics\" must be an object");
    if (ph.contains("gravity")) {
      const Json& g = ph["gravity"];
      if (!g.is_array() || g.size() != 3 || !g[0].is_number() || !g[1].is_number() || !g[2].is_number())
        return fail("physics.gravity must be three numbers");
      fresh.gravity = {g[0].get<float>(), g[1].get<float>(), g[2].get<float>()};
    }
    if (ph.contains("ignore")) {
      const Json& ig = ph["ignore"];
      if (!ig.is_array()) return fail("physics.ignore must be a list of layer pairs");
      for (auto& pair : ig) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
          return fail("physics.ignore must hold pairs of layer names");
        int a = LayerMask::NameToLayer(pair[0].get<std::string>());
        int b = LayerMask::NameToLayer(pair[1].get<std::string>());
        if (a < 0 || b < 0) return fail("physics.ignore names an unknown layer: " + pair.dump());
        // Stored smaller index first, so ["Enemy", "Water"] and ["Water", "Enemy"] become the same
        // entry.
        fresh.ignored.insert({std::min(a, b), std::max(a, b)});
      }
    }
  }
  P() = fresh;
  return true;
}

const std::vector<std::string>& layers() { return P().layers; }
const std::vector<std::string>& tags() { return P().tags; }
// Sorts the pair the way Load stored it; asking for (3, 1) looks up (1, 3).
bool LayersCollide(int a, int b) { return !P().ignored.count({std::min(a, b), std::max(a, b)}); }
Vector3 gravity() { return P().gravity; }

}  // namespace ProjectSettings
}  // namespace engine
