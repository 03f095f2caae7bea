#pragma once
// The project settings of content/Settings.json: layers, tags and the layer collision matrix.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

namespace LayerMask {
/// The layer's index, or -1 for an unknown name.
int NameToLayer(std::string_view name);
std::string LayerToName(int layer);
/// A mask with the bits of the named layers.
int GetMask(std::initializer_list<std::string_view> names);
}  // namespace LayerMask

namespace ProjectSettings {
/// Loads Settings.json from the content folder; false (with a log line) when it is malformed.
bool Load(const std::string& contentRoot);
const std::vector<std::string>& layers();
const std::vector<std::string>& tags();
/// Whether objects on these two layers collide and trigger.
bool LayersCollide(int a, int b);
Vector3 gravity();
}  // namespace ProjectSettings

}  // namespace engine
