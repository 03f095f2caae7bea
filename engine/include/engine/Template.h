#pragma once
// Templates (prefabs) and their instantiation. A template is a loaded JSON tree of objects in the
// format of content/Resources; instantiating builds live objects, sets their fields, resolves
// references inside the tree and then wakes the tree (Awake, OnEnable) in depth-first order.
#include <memory>
#include <string>

#include "engine/Registry.h"

namespace engine {

class Template {
 public:
  Template(std::string path, std::string file, Json root);
  ~Template();
  const std::string& path() const { return path_; }  ///< resource path, "DynamicLoad/Map/Map1"
  const std::string& file() const { return file_; }  ///< file it was read from, for messages
  const Json& root() const { return *root_; }
  /// The name of the template's root object.
  std::string name() const;

 private:
  std::string path_, file_;
  std::unique_ptr<const Json> root_;  // held apart so this header needs no JSON library
};

/// A copy of `source` under `parent` (local pose from the template). Null, with a log line naming
/// file and member, when the template is invalid.
GameObject* Instantiate(const Template& source, Transform* parent = nullptr);
GameObject* Instantiate(const Template& source, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
GameObject* Instantiate(const TemplateRef& source, Transform* parent = nullptr);
/// A copy of a live object and its children; references into the copied subtree point into the copy.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);

/// Builds objects from a JSON node list (a scene's roots); returns false and sets `error` on
/// the first fault, destroying what was built.
bool BuildRoots(const Json& roots, const std::string& file, std::string& error);

/// Serialises a live subtree in the template format.
Json Serialize(const GameObject& object);

}  // namespace engine
