/*
 * Loads templates, sprites and materials from the content folder and caches them. Templates are
 * read one at a time by path, and failed reads are remembered too; sprites and materials come from
 * one catalogue file each, read whole on the first request. The cache owns what it returns, so
 * pointers stay valid until Clear.
 */
#include "engine/Resources.h"

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Template.h"
#include "engine/World.h"

namespace engine::Resources {
namespace {

// std::less<> allows lookups by string_view without building a string. The optionals tell a
// catalogue not yet read from one that was read and came out empty.
struct Cache {
  std::map<std::string, std::unique_ptr<Template>, std::less<>> templates;
  std::map<std::string, bool, std::less<>> missingTemplates;
  std::optional<std::map<std::string, Sprite, std::less<>>> sprites;
  std::optional<std::map<std::string, Material, std::less<>>> materials;
};

Cache& C() {
  static Cache cache;
  return cache;
}

bool SafeRelative(std::string_view path) {
  // Resource paths come from content and the network; keep them below Resources/.
  return !path.empty() && path.front() != '/' && path.find("..") == std::string_view::npos &&
         path.find('\\') == std::string_view::npos;
}

Color ReadColor(const Json& v, Color fallback) {
  // Fewer than three elements gives the fallback, while a missing fourth means opaque. An element
  // that is not a number throws, which LoadCatalogue catches for that entry.
  if (!v.is_array() || v.size() < 3) return fallback;
  Color c;
  c.r = v[0].get<float>();
  c.g = v[1].get<float>();
  c.b = v[2].get<float>();
  c.a = v.size() > 3 ? v[3].get<float>() : 1.0f;
  return c;
}

template <class T, class Fill>
std::map<std::string, T, std::less<>> LoadCatalogue(const std::string& fileName, const char* member, Fill fill) {
  std::map<std::string, T, std::less<>> out;
  std::string file = Application::contentPath() + "/Resources/" + fileName;
  std::string text;
  // A missing file gives an empty catalogue without a log entry; the callers cache that, so the
  // file is not tried again before Clear.
  if (!Resources::ReadWholeFile(file, text)) return out;
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains(member) || !j[member].is_object()) {
    Log::Error("Load error in " + file + ": expected an object with \"" + member + "\"");
    return out;
  }
  for (auto& [name, props] : j[member].items()) {
    if (!props.is_object()) {
      Log::Error("Load error in " + file + ": " + name + " must be an object");
      continue;
    }
    T item;
    item.name = name;
    // The JSON accessors in fill throw on a wrong type or a short list. Catching here drops that
    // one entry and keeps the rest.
    try {
      fill(item, props);
    } catch (const std::exception& e) {
      Log::Error("Load error in " + file + ": " + name + ": " + e.what());
      continue;
    }
    out.emplace(name, std::move(item));
  }
  return out;
}

}  // namespace

const Template* LoadTemplate(std::string_view path) {
  Cache& c = C();
  if (auto it = c.templates.find(path); it != c.templates.end()) return it->second.get();
  // A refused path returns null without a log entry and is not added to missingTemplates.
  if (c.missingTemplates.count(path) || !SafeRelative(path)) return nullptr;
  std::string file = Application::contentPath() + "/Resources/" + std::string(path) + ".json";
  std::string text;
  if (!Resources::ReadWholeFile(file, text)) {
    // Remembered so that repeated requests do not go back to the disk; a file added later is found
    // after Clear.
    c.missingTemplates[std::string(path)] = true;
    return nullptr;
  }
  Json root = Json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    Log::Error("Load error in " + file + ": not a JSON object");
    c.missingTemplates[std::string(path)] = true;
    return nullptr;
  }
  auto t = std::make_unique<Template>(std::string(path), file, std::move(root));
  // Taken before the move below, which leaves t empty; the Template itself stays at the same
  // address.
  const Template* raw = t.get();
  c.templates.emplace(std::string(path), std::move(t));
  return raw;
}

const Sprite* LoadSprite(std::string_view name) {
  Cache& c = C();
  if (!c.sprites) {
    c.sprites = LoadCatalogue<Sprite>("Sprites.json", "sprites", [](Sprite& s, const Json& p) {
      if (p.contains("size")) s.size = {p["size"].at(0).get<float>(), p["size"].at(1).get<float>()};
      s.color = ReadColor(p.value("color", Json()), s.color);
      s.texture = p.value("texture", "");
    });
  }
  auto it = c.sprites->find(name);
  return it == c.sprites->end() ? nullptr : &it->second;
}

const Material* LoadMaterial(std::string_view name) {
  Cache& c = C();
  if (!c.materials) {
    c.materials = LoadCatalogue<Material>("Materials.json", "materials", [](Material& m, const Json& p) {
      m.color = ReadColor(p.value("color", Json()), m.color);
      m.texture = p.value("texture", "");
      m.shader = p.value("shader", "");
    });
  }
  auto it = c.materials->find(name);
  return it == c.materials->end() ? nullptr : &it->second;
}

// Binary mode hands the bytes over unchanged. If the file cannot be opened, out keeps its old
// content; an empty file succeeds with an empty text.
bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool ReadContentText(std::string_view relativePath, std::string& out) {
  if (!SafeRelative(relativePath)) return false;
  return Resources::ReadWholeFile(Application::contentPath() + "/" + std::string(relativePath), out);
}

// Pointers from earlier Load calls dangle after this, so their holders must fetch them again.
void Clear() {
  C().templates.clear();
  C().missingTemplates.clear();
  C().sprites.reset();
  C().materials.reset();
}

}  // namespace engine::Resources
