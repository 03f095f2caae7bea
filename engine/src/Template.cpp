/*
 * Builds object trees from JSON and turns live objects back into JSON, which is also how an object
 * is copied. A TreeBuilder creates the objects and sets their fields while collecting references
 * by path, then resolves these once the tree is complete, since a path may name an object that
 * comes later. Errors travel as BuildError to the entry points, which destroy the partial tree and
 * report. Building happens between BeginBuild and EndBuild of the world, and both must be called
 * on the failure path too.
 */
#include "engine/Template.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/World.h"

namespace engine {
namespace {

constexpr int kMaxTemplateDepth = 16;  // templates nesting each other in a loop

// Not derived from std::exception, so a handler for that type does not catch it; Instantiate and
// BuildRoots are where it stops.
struct BuildError {
  std::string text;
};

std::string Member(const std::string& where, const std::string& what) {
  return where.empty() ? what : where + ": " + what;
}

void ApplyTransform(GameObject& go, const Json& t, const std::string& where) {
  if (!t.is_object()) throw BuildError{Member(where, "\"transform\" must be an object")};
  // The codecs require a context, but vectors and rotations defer no references, so this one is
  // simply discarded.
  LoadContext scratch("");
  for (auto& [key, value] : t.items()) {
    std::string err;
    if (key == "position") {
      Vector3 p;
      err = FieldCodec<Vector3>::Read(value, p, scratch);
      if (err.empty()) go.transform()->SetLocalPosition(p);
    } else if (key == "rotation") {
      Quaternion q;
      err = FieldCodec<Quaternion>::Read(value, q, scratch);
      if (err.empty()) go.transform()->SetLocalRotation(q);
    } else if (key == "scale") {
      Vector3 s;
      err = FieldCodec<Vector3>::Read(value, s, scratch);
      if (err.empty()) go.transform()->SetLocalScale(s);
    } else {
      err = "unknown member";
    }
    if (!err.empty()) throw BuildError{Member(where, "transform." + key + ": " + err)};
  }
}

// Builds the nodes of one file. A nested template gets its own builder one level deeper, so its
// references resolve against its own root and not against the tree around it.
class TreeBuilder {
 public:
  TreeBuilder(std::string file, int depth) : ctx_(std::move(file)), depth_(depth) {}

  /// Builds `node` under `parent`; its references resolve relative to `resolveRoot` (the
  /// template's root) or, when that is null, from the scene roots.
  GameObject* Build(const Json& node, Transform* parent, const std::string& where) {
    if (!node.is_object()) throw BuildError{Member(where, "an object node must be a JSON object")};
    auto name = node.find("name");
    if (name == node.end() || !name->is_string()) throw BuildError{Member(where, "\"name\" missing or not a text")};
    std::string here = where.empty() ? name->get<std::string>() : where + "/" + name->get<std::string>();

    GameObject* go = nullptr;
    if (auto tpl = node.find("template"); tpl != node.end()) {
      if (!tpl->is_string()) throw BuildError{Member(here, "\"template\" must be a resource path")};
      // Loading is cached, so a template that contains itself would otherwise recurse without end.
      // The outermost builder has depth 0, and the one at depth 16 refuses to nest further.
      if (depth_ >= kMaxTemplateDepth) throw BuildError{Member(here, "templates nest too deeply")};
      const Template* source = Resources::LoadTemplate(tpl->get<std::string>());
      if (!source) throw BuildError{Member(here, "template not found: " + tpl->get<std::string>())};
      TreeBuilder inner(source->file(), depth_ + 1);
      try {
        go = inner.BuildRoot(source->root(), parent);
      } catch (const BuildError&) {
        // The outer builder has not recorded this tree yet: first_ is set after this block, so if
        // the template is the outer root itself, the outer handler would find nothing to destroy.
        if (GameObject* partial = inner.first()) World::Current().DestroyNow(partial);
        throw;
      }
    } else {
      go = GameObject::Create(name->get<std::string>(), parent);
    }
    if (!first_) first_ = go;
    if (!parent) built_.push_back(go);
    // The node's name replaces the one the template gave its root.
    go->name = name->get<std::string>();

    // Members are applied in iteration order, on top of whatever the template has already set up.
    // Children listed here are added to the template's own.
    for (auto& [key, value] : node.items()) {
      if (key == "name" || key == "template") continue;
      if (key == "tag") {
        if (!value.is_string()) throw BuildError{Member(here, "\"tag\" must be a text")};
        go->tag = value.get<std::string>();
      } else if (key == "layer") {
        // A layer given as a number ends as -1 too, and so gets the same error as an unknown name.
        int layer = value.is_string() ? LayerMask::NameToLayer(value.get<std::string>()) : -1;
        if (layer < 0) throw BuildError{Member(here, "\"layer\" is not a layer of Settings.json")};
        go->layer = layer;
      } else if (key == "active") {
        if (!value.is_boolean()) throw BuildError{Member(here, "\"active\" must be true or false")};
        go->SetActive(value.get<bool>());
      } else if (key == "transform") {
        ApplyTransform(*go, value, here);
      } else if (key == "rect") {
        ApplyComponentFields(*go, "RectTransform", value, here, true);
      } else if (key == "components") {
        if (!value.is_array()) throw BuildError{Member(here, "\"components\" must be a list")};
        for (auto& comp : value) AddComponent(*go, comp, here);
      } else if (key == "children") {
        if (!value.is_array()) throw BuildError{Member(here, "\"children\" must be a list")};
        for (auto& child : value) Build(child, go->transform(), here);
      } else {
        throw BuildError{Member(here, "unknown member \"" + key + "\"")};
      }
    }
    return go;
  }

  GameObject* BuildRoot(const Json& node, Transform* parent) {
    GameObject* root = Build(node, parent, "");
    Transform* base = root->transform();
    ctx_.ResolveAll([base](const std::string& path) -> GameObject* {
      // The empty path stands for the root itself, as SaveContext::PathOf writes it.
      if (path.empty()) return base->gameObject();
      Transform* t = base->Find(path);
      return t ? t->gameObject() : nullptr;
    });
    return root;
  }

  void BuildSceneRoots(const Json& roots) {
    for (auto& node : roots) Build(node, nullptr, "");
    // Scene paths start with a root's name: "Canvas/Panel/Button" selects the root "Canvas" and
    // then finds "Panel/Button" below it. Where several roots share a name, the search moves on to
    // the next until one contains the rest of the path. Roots from outside this build are not
    // considered.
    std::vector<GameObject*> built = built_;
    ctx_.ResolveAll([built](const std::string& path) -> GameObject* {
      size_t slash = path.find('/');
      std::string first = path.substr(0, slash);
      for (GameObject* r : built)
        if (r->name == first) {
          if (slash == std::string::npos) return r;
          if (Transform* t = r->transform()->Find(path.substr(slash + 1))) return t->gameObject();
        }
      return nullptr;
    });
  }

  const std::vector<GameObject*>& built() const { return built_; }
  /// The first object built (the root of a template), or null once destroyed.
  GameObject* first() const { return first_.get(); }

 private:
  void ApplyComponentFields(GameObject& go, const std::string& typeName, const Json& fields, const std::string& where, bool addIfMissing) {
    const TypeInfo* type = Registry::Get().Find(typeName);
    if (!type) throw BuildError{Member(where, "unknown component type \"" + typeName + "\"")};
    Component* target = nullptr;
    for (auto& c : go.components())
      if (c->typeName() == typeName) target = c.get();
    // "rect" may therefore appear on an object that has no RectTransform yet.
    if (!target && addIfMissing) target = go.AddComponent(typeName);
    if (!target) throw BuildError{Member(where, "no " + typeName)};
    SetFields(*target, *type, fields, where);
  }

  void SetFields(Component& c, const TypeInfo& type, const Json& fields, const std::string& where) {
    if (!fields.is_object()) throw BuildError{Member(where, type.name + " fields must be an object")};
    for (auto& [key, value] : fields.items()) {
      // AddComponent passes the whole component entry, in which "type" is not a field.
      if (key == "type") continue;
      if (key == "enabled") {
        if (!value.is_boolean()) throw BuildError{Member(where, type.name + ".enabled: expected true or false")};
        c.SetEnabled(value.get<bool>());
        continue;
      }
      const FieldInfo* field = type.FindField(key);
      if (!field) throw BuildError{Member(where, type.name + ": unknown field \"" + key + "\"")};
      // Object references are not set here: their paths wait in ctx_ until the tree is complete.
      if (auto err = field->read(c, value, ctx_); !err.empty())
        throw BuildError{Member(where, type.name + "." + key + ": " + err)};
    }
  }

  void AddComponent(GameObject& go, const Json& comp, const std::string& where) {
    if (!comp.is_object()) throw BuildError{Member(where, "a component must be an object")};
    auto type = comp.find("type");
    if (type == comp.end() || !type->is_string()) throw BuildError{Member(where, "component without \"type\"")};
    std::string typeName = type->get<std::string>();
    const TypeInfo* info = Registry::Get().Find(typeName);
    if (!info) throw BuildError{Member(where, "unknown component type \"" + typeName + "\"")};
    Component* c = nullptr;
    if (typeName == "Transform" || typeName == "RectTransform") {
      // These exist once per object; the entry only sets fields.
      for (auto& existing : go.components())
        if (existing->typeName() == typeName) c = existing.get();
    }
    // Other types are added even if the template already brought one, so a "components" entry does
    // not override a template's component.
    if (!c) c = go.AddComponent(typeName);
    if (!c) throw BuildError{Member(where, "cannot add " + typeName)};
    SetFields(*c, *info, comp, where);
  }

  // Collects the references deferred by the field readers; BuildRoot or BuildSceneRoots resolves
  // them at the end.
  LoadContext ctx_;
  int depth_;
  // A Ref and not a plain pointer, so that first() gives null if the object was destroyed during
  // the build.
  Ref<GameObject> first_;
  std::vector<GameObject*> built_;
};

}  // namespace

Template::Template(std::string path, std::string file, Json root)
    : path_(std::move(path)), file_(std::move(file)), root_(std::make_unique<const Json>(std::move(root))) {}
// Defined here, where json.hpp is included, because deleting root_ needs the complete Json type.
Template::~Template() = default;

std::string Template::name() const {
  auto it = root_->find("name");
  return it != root_->end() && it->is_string() ? it->get<std::string>() : std::string{};
}

GameObject* Instantiate(const Template& source, Transform* parent) {
  World& world = World::Current();
  world.BeginBuild();
  TreeBuilder builder(source.file(), 0);
  GameObject* root = nullptr;
  try {
    root = builder.BuildRoot(source.root(), parent);
  } catch (const BuildError& e) {
    Log::Error("Load error in " + source.file() + ": " + e.text);
    // Destroying the first object takes its children along, and a null first() means nothing was
    // left behind.
    if (GameObject* partial = builder.first()) world.DestroyNow(partial);
    world.EndBuild(nullptr);
    return nullptr;
  }
  world.EndBuild(root);
  return root;
}

GameObject* Instantiate(const Template& source, Vector3 position, Quaternion rotation, Transform* parent) {
  World& world = World::Current();
  // Place before waking, so Awake and OnEnable see the final pose.
  world.BeginBuild();
  // This call opens and closes a build of its own inside the one above, so the pose is set while
  // the outer build is still open. On failure root is null, yet EndBuild still has to run to close
  // the outer build.
  GameObject* root = Instantiate(source, parent);
  if (root) {
    root->transform()->SetPosition(position);
    root->transform()->SetRotation(rotation);
  }
  world.EndBuild(root);
  return root;
}

GameObject* Instantiate(const TemplateRef& source, Transform* parent) {
  const Template* t = source.get();
  if (!t) {
    // An empty reference counts as "nothing to create" and returns null quietly; a path that fails
    // to load is logged.
    if (!source.path().empty()) Log::Error("Load error: template not found: " + source.path());
    return nullptr;
  }
  return Instantiate(*t, parent);
}

namespace {

// Writes the same members that TreeBuilder::Build reads, so the two must change together. The
// layer goes out by name because Build accepts no numbers.
Json SerializeNode(const GameObject& go, const SaveContext& ctx) {
  Json node;
  node["name"] = go.name;
  node["tag"] = go.tag;
  node["layer"] = LayerMask::LayerToName(go.layer);
  node["active"] = go.activeSelf();
  Transform* t = go.transform();
  node["transform"] = {{"position", {t->localPosition().x, t->localPosition().y, t->localPosition().z}},
                       {"scale", {t->localScale().x, t->localScale().y, t->localScale().z}}};
  Json rot;
  FieldCodec<Quaternion>::Write(t->localRotation(), rot, ctx);
  node["transform"]["rotation"] = rot;
  Json comps = Json::array();
  for (auto& c : go.components()) {
    // The transform already has its own member above.
    if (c.get() == t) continue;
    const Component& component = *c;
    const TypeInfo* type = TypeInfoFor(typeid(component));
    if (!type) continue;  // engine-internal helpers are not copied
    Json jc;
    jc["type"] = type->name;
    jc["enabled"] = c->enabled();
    for (auto& f : type->fields) f.write(*c, jc[f.name], ctx);
    comps.push_back(std::move(jc));
  }
  node["components"] = std::move(comps);
  Json children = Json::array();
  // Passing the same ctx down keeps reference paths relative to the root of the whole copy, not to
  // the child being written.
  for (int i = 0; i < t->childCount(); ++i) children.push_back(SerializeNode(*t->GetChild(i)->gameObject(), ctx));
  node["children"] = std::move(children);
  return node;
}

}  // namespace

Json Serialize(const GameObject& object) {
  SaveContext ctx(object.transform());
  return SerializeNode(object, ctx);
}

// Copies by serializing and building again, so state outside the registered fields and the members
// written by SerializeNode is not carried over. References within the tree lead to the new copies,
// while those to outside objects keep their target. The temporary Template ends with this call,
// and its file text serves as the label in error messages.
GameObject* Instantiate(const GameObject& original, Transform* parent) {
  Template copy("", "copy of " + original.name, Serialize(original));
  return Instantiate(copy, parent);
}

// Builds the roots of a scene in one go, or none of them: on failure it destroys what was built,
// fills error and leaves the logging to the caller.
bool BuildRoots(const Json& roots, const std::string& file, std::string& error) {
  if (!roots.is_array()) {
    error = "\"roots\" must be a list";
    return false;
  }
  World& world = World::Current();
  world.BeginBuild();
  TreeBuilder builder(file, 0);
  try {
    builder.BuildSceneRoots(roots);
  } catch (const BuildError& e) {
    error = e.text;
    // Refs, because destroying one root may take others with it; the check below skips those.
    std::vector<Ref<GameObject>> built(builder.built().begin(), builder.built().end());
    for (auto& r : built)
      if (r) world.DestroyNow(r.get());
    world.EndBuild(nullptr);
    return false;
  }
  world.EndBuild(nullptr);
  // EndBuild was given no root, as there can be several, so each one is refreshed here after the
  // build has closed.
  for (GameObject* r : builder.built()) world.RefreshSubtree(*r);
  return true;
}

}  // namespace engine
