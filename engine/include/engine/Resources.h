#pragma once
// Built-in resources below content/Resources/: templates by path ("DynamicLoad/Map/Map1" is
// Resources/DynamicLoad/Map/Map1.json), and sprites and materials by name from the catalogues
// Resources/Sprites.json and Resources/Materials.json. A missing resource is null, silently;
// a malformed file is null with a log line naming it.
#include <string>
#include <string_view>

#include "engine/Math.h"

namespace engine {

class Template;

struct Sprite {
  std::string name;
  Vector2 size{100, 100};  ///< pixels on the reference canvas
  Color color = Color::white();
  std::string texture;  ///< image file below Resources/, may be empty
};

struct Material {
  std::string name;
  Color color = Color::white();
  std::string texture;
  std::string shader;
};

namespace Resources {
/// Owned by the resource cache for the whole run; do not delete.
const Template* LoadTemplate(std::string_view path);
const Sprite* LoadSprite(std::string_view name);
const Material* LoadMaterial(std::string_view name);
/// Reads a text file below the content folder; false when missing.
bool ReadContentText(std::string_view relativePath, std::string& out);
/// Reads any file whole, as bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);
/// Forgets every cached resource (tests that swap the content folder).
void Clear();
}  // namespace Resources

}  // namespace engine
