/*
 * Builds the map from a template and is the lookup point for its tiles, markers and signs.
 * InitGround instantiates the map, indexes the tiles by name, copies the item positions, sets the
 * sky and starts the camera flight, whose end hands over to Logic. After that, tile changes, steps
 * and character moves arrive by tile name and are passed to the Ground script on record. Each
 * record keeps the tile's original parent and pose, so a replacement can be put in the same place.
 * Scripts and signs are held as handles that must be tested, since their objects can be destroyed
 * in between.
 */
#include "arena/GroundManager.h"

#include <algorithm>

#include "arena/Arena.h"
#include "arena/PathRun.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "engine/Template.h"
#include "items/TouchFish.h"
#include "match/Logic.h"
#include "resources/IOCom.h"
#include "room/Room.h"
#include "session/UserInfo.h"

using engine::GameObject;
namespace Log = engine::Log;
using engine::Transform;
using engine::Vector3;

GroundManager* GroundManager::_instance = nullptr;

void GroundManager::Awake() { _instance = this; }

void GroundManager::OnDestroy() {
  // Clears the pointer only if it is still this object, so a manager that has since taken over
  // stays reachable.
  if (_instance == this) _instance = nullptr;
}

void GroundManager::Reflect(engine::TypeBuilder<GroundManager>&) {}
TB_REGISTER_COMPONENT(GroundManager)

void GroundManager::InitGround(const std::string& prefabName) {
  _groundName = prefabName;
  const engine::Template* res = IOCom::Instace().LoadResource(prefabName);
  if (!res) {
    arena::Fatal("have no res " + prefabName);
    return;
  }
  GameObject* root = engine::Instantiate(*res, transform());
  if (!root) return;  // the template loader has named the fault
  _ground = root;
  Log::Info("Ground : " + prefabName);
  root->name = "Ground";
  root->layer = engine::LayerMask::NameToLayer("GROUND");
  // A map with a duplicate tile name stops here, before the sky, the intro and the start of the
  // match.
  if (!IndexTiles()) return;
  if (Transform* items = Marker("I"))
    for (int i = 0; i < items->childCount(); ++i) _refreshPosList.push_back(items->GetChild(i)->position());
  SetSky();
  StartIntro();
}

bool GroundManager::IndexTiles() {
  Transform* root = _ground->transform();
  for (int i = 0; i < root->childCount(); ++i) {
    Transform* child = root->GetChild(i);
    // Only direct children with a Ground script are tiles; others, such as marker groups, are
    // passed over.
    if (!child->gameObject()->GetComponent<Ground>()) continue;
    if (!AddTile(child)) {
      arena::Fatal("map " + _groundName + " has the tile " + child->gameObject()->name + " twice");
      return false;
    }
  }
  return true;
}

bool GroundManager::AddTile(Transform* child) {
  Ground* tile = child->gameObject()->GetComponent<Ground>();
  const std::string& name = child->gameObject()->name;
  // Refused before anything is stored, so a duplicate leaves the tables as they were.
  if (!tile || _groundDic.count(name)) return false;
  Footprint home;
  // The footprint is taken now, while the tile stands at its original place, and TileHomeAt keeps
  // using it after the tile has moved or fallen.
  if (auto* collider = child->gameObject()->GetComponent<engine::Collider>()) {
    const engine::Bounds b = collider->bounds();
    home = {b.min().x, b.min().z, b.max().x, b.max().z};
  }
  tile->InitPos(child->localPosition(), child->localRotation(), child->localScale());
  _groundDic[name] = {child->parent(), child->localPosition(), child->localRotation(), child->localScale(), tile, home};
  // The right side is evaluated first in C++17, so the size does not yet include the new entry:
  // the first tile gets 0, the second 1, matching their places in _posIndexList.
  _indexNameDic[name] = static_cast<int>(_indexNameDic.size());
  _posIndexList.push_back(child);
  return true;
}

void GroundManager::SetSky() {
  GameObject* cam = GameObject::FindWithTag("MainCamera");
  Transform* dome = cam && cam->transform()->childCount() > 0 ? cam->transform()->GetChild(0) : nullptr;
  auto* renderer = dome ? dome->gameObject()->GetComponent<engine::MeshRenderer>() : nullptr;
  if (!renderer) {
    Log::Warning("GroundManager: the main camera has no sky dome renderer");
    return;
  }
  Room* room = Room::Instance();
  const engine::Material* sky = room ? IOCom::Instace().LoadMaterial(room->_skyName) : nullptr;
  // Without a room or a loadable sky the material name is left empty.
  renderer->material = sky ? sky->name : std::string();
}

void GroundManager::StartIntro() {
  std::vector<Transform*> path = GetPosList("C");
  // The flight ends one unit above the local player's start point.
  Vector3 start = GetPos(Logic::GetPos(UserInfo::Instance().UID));
  GameObject* end = GameObject::Create("IntroEnd", _ground->transform());
  // The height is taken from GROUNDHEIGHT, so the marker's own y plays no part.
  end->transform()->SetPosition({start.x, GROUNDHEIGHT + 1, start.z});
  path.push_back(end->transform());

  GameObject* camera = GameObject::FindWithTag("Camera");
  if (!camera) {
    Log::Error("GroundManager: no object tagged Camera; the intro flight is skipped");
    // Skipping the flight must still go through EndIntro, or Logic would never get its
    // ReadyTimeStart.
    EndIntro(nullptr);
    return;
  }
  PathRun* run = camera->GetComponent<PathRun>();
  if (!run) run = camera->AddComponent<PathRun>();
  // The flight may outlast the manager or the camera, so the callback holds handles; if the
  // manager is gone, nothing happens at its end.
  engine::Ref<GroundManager> self(this);
  engine::Ref<GameObject> cam(camera);
  run->Tween(path, {}, [self, cam](const std::any&) {
    if (self) self->EndIntro(cam.get());
  });
}

void GroundManager::EndIntro(GameObject* camera) {
  if (camera) {
    // The path component is removed before ActiveLook is enabled, so the flight no longer has a
    // hold on the camera.
    if (PathRun* run = camera->GetComponent<PathRun>()) engine::Destroy(run);
    for (auto& c : camera->components())
      if (c->typeName() == "ActiveLook") c->SetEnabled(true);
  }
  // The match controller creates and places the characters.
  if (Logic* logic = Logic::Instance()) logic->ReadyTimeStart();
}

// The marker lookups all come through here, with paths below the map root such as "P/3" or "M/a".
// It returns null until InitGround has created the map.
Transform* GroundManager::Marker(const std::string& path) const {
  return _ground ? _ground->transform()->Find(path) : nullptr;
}

Vector3 GroundManager::GetPos(int index) const {
  if (Transform* t = Marker("P/" + std::to_string(index))) return t->position();
  Log::Error("map " + _groundName + " has no start point P/" + std::to_string(index));
  // The origin stands for "not found" and looks like a real position to the caller; only the log
  // line tells them apart.
  return {};
}

Vector3 GroundManager::GetMPos(const std::string& name) const {
  if (Transform* t = Marker("M/" + name)) return t->position();
  Log::Error("map " + _groundName + " has no waypoint M/" + name);
  return {};
}

// GetMPos cannot report a missing waypoint in its result, so MoveGround asks here first.
bool GroundManager::HasMPos(const std::string& name) const { return !name.empty() && Marker("M/" + name); }

Vector3 GroundManager::GetItemPos(int index) const {
  // The index follows the order of the children of "I"; one out of range gives kNoItemPos, which
  // callers have to check for.
  return index >= 0 && index < static_cast<int>(_refreshPosList.size()) ? _refreshPosList[index] : kNoItemPos;
}

std::vector<Transform*> GroundManager::GetPosList(const std::string& posName) const {
  std::vector<Transform*> out;
  Transform* group = Marker(posName);
  if (!group) {
    Log::Warning("map " + _groundName + " has no marker group " + posName);
    return out;
  }
  for (int i = 0; i < group->childCount(); ++i) out.push_back(group->GetChild(i));
  return out;
}

int GroundManager::GetIndexFromName(const std::string& name) const {
  auto it = _indexNameDic.find(name);
  return it == _indexNameDic.end() ? -1 : it->second;
}

// Tests whether a character could stand at pos and gives the ground point there. On failure re is
// the zero vector, so the return value must be checked first.
bool GroundManager::CheckPoint(Vector3 pos, Vector3& re) {
  const int ground = engine::LayerMask::GetMask({"GROUND"});
  const int obstacle = engine::LayerMask::GetMask({"FSCENEOBJ"});
  const Vector3 down{0, -1, 0};
  re = {};
  engine::RaycastHit hit;
  // The ray covers 5 units above to 5 below pos; no ground in that span means no spot.
  if (!engine::Physics::Raycast(pos + Vector3{0, 5, 0}, down, hit, 10, ground)) return false;
  const std::string& name = hit.collider->gameObject()->name;
  // Besides the two excluded names, a surface 0.1 or more above GROUNDHEIGHT is refused, for
  // instance a raised tile.
  if (name == "b" || name == "j" || hit.point.y >= GROUNDHEIGHT + 0.1f) return false;
  // A tile that is falling away is no safe spot either.
  if (hit.point.y < GROUNDHEIGHT - kFallenDepth) return false;
  // Anything on the obstacle layer in the same column, from 4 units above pos to 6 below, rules
  // the spot out.
  if (engine::Physics::Raycast(pos + Vector3{0, 4, 0}, down, 10, obstacle)) return false;
  re = hit.point;
  return true;
}

// Searches square rings of eight points around pos, nearest first, until num spots are found. The
// result may be shorter than num, or empty.
std::vector<Vector3> GroundManager::GetRelifeNearPos(Vector3 pos, int num, float mid) const {
  std::vector<Vector3> out;
  if (num <= 0) return out;
  // A spacing of 0 would never get d past 20 and the loop would not end; written this way, the
  // test refuses NaN as well.
  if (!(mid > 0)) {
    Log::Error("GetRelifeNearPos: the ring spacing must be positive");
    return out;
  }
  for (float d = mid;; d += mid) {
    const Vector3 offsets[] = {{d, 0, 0}, {-d, 0, 0}, {0, 0, d}, {0, 0, -d}, {d, 0, d}, {-d, 0, d}, {d, 0, -d}, {-d, 0, -d}};
    for (Vector3 offset : offsets) {
      Vector3 ground;
      if (!CheckPoint(pos + offset, ground)) continue;
      out.push_back(ground);
      if (static_cast<int>(out.size()) >= num) return out;
    }
    // Tested after the ring, so the last ring can lie beyond 20: with mid 2 the rings run from 2
    // to 22, eleven in all.
    if (d > 20) return out;
  }
}

// Gives a tile a new behaviour and, when resPath is not empty, first swaps its object for a new
// one from that template. The name and the record stay, so later calls find the replacement.
void GroundManager::ChangeGround(const std::string& name, const std::string& resPath, int type, const GroundParams& paramArray) {
  auto it = _groundDic.find(name);
  if (it == _groundDic.end()) {
    Log::Warning("ChangeGround: the map has no tile " + name);
    return;
  }
  STUGroundPos& rec = it->second;
  if (!resPath.empty()) {
    std::vector<engine::Ref<Person>> standing;
    bool kept = false;
    if (Ground* old = rec.script.get()) {
      // The characters on the old tile are copied before it is destroyed; without them a new
      // conveyor or moving tile would leave them behind.
      standing = old->PersonList();
      kept = true;
      engine::Destroy(old->gameObject());
    } else {
      Log::Info("ground script has be destroyed " + name);
    }
    const engine::Template* res = IOCom::Instace().LoadResource(resPath);
    if (res) {
      Log::Info(name + " " + resPath + " " + std::to_string(type) + " " + std::to_string(paramArray.size()) + " " +
                arena::Format(rec.pos));
      GameObject* tile = engine::Instantiate(*res, rec.parent.get());
      if (!tile) return;
      tile->name = name;
      tile->layer = engine::LayerMask::NameToLayer("GROUND");
      Transform* t = tile->transform();
      // The pose comes from the record and not from the old tile, so replacing a tile that has
      // moved or dropped brings it back to its original place.
      t->SetLocalScale(rec.scare);
      t->SetLocalRotation(rec.rotate);
      t->SetLocalPosition(rec.pos);
      Ground* script = tile->GetComponent<Ground>();
      rec.script = script;
      if (!script) {
        arena::Fatal("ground have no script!");
        return;
      }
      script->ReadName();
      // Must come before SetInfo below, because a restore moves the tile to this saved pose.
      script->InitPos(rec.pos, rec.rotate, rec.scare);
      if (kept) script->PersonList(std::move(standing));
    }
  }
  if (Ground* script = rec.script.get()) script->SetInfo(type, paramArray);
}

void GroundManager::MoveGround(const std::string& name, float speed, int type, float modtime,
                               const std::vector<std::string>& poslist, int fixNum) {
  auto it = _groundDic.find(name);
  Ground* script = it == _groundDic.end() ? nullptr : it->second.script.get();
  Log::Info(name + "  MoveGround " + (it != _groundDic.end() ? "True" : "False") + " " +
            (script ? script->gameObject()->name + " (Ground)" : "null") + "  type:" + std::to_string(type));
  // The log line above comes first, so a request for an unknown tile leaves a trace as well.
  if (it == _groundDic.end()) return;
  // Every waypoint must exist, or the tile would fly to the origin.
  for (size_t i = std::max(fixNum, 0); i < poslist.size(); ++i) {
    // Entries before fixNum are not waypoints and go unchecked: with fixNum 2 the check starts at
    // the third text. The clamp to 0 keeps a negative fixNum from becoming a huge index.
    if (HasMPos(poslist[i])) continue;
    Log::Warning("MoveGround: the map has no waypoint M/" + poslist[i] + "; " + name + " stays");
    return;
  }
  if (script) script->SetInfo(type, speed, modtime, poslist, fixNum);
}

// Answers from the original footprints, wherever the tiles are now; empty when the point lies on
// none.
std::string GroundManager::TileHomeAt(float x, float z) const {
  for (const auto& [name, tile] : _groundDic)
    if (tile.home.Holds(x, z)) return name;
  return {};
}

void GroundManager::CountStep(const std::string& name) {
  if (auto it = _groundDic.find(name); it != _groundDic.end())
    if (Ground* g = it->second.script.get()) g->CountStep();
}

// Leaving comes before arriving, so the same name on both sides still ends with one entry. A name
// without a tile is skipped and the other half still runs.
void GroundManager::ChangeOnGround(Person* person, const std::string& oldName, const std::string& groundName) {
  if (auto it = _groundDic.find(oldName); it != _groundDic.end())
    if (Ground* g = it->second.script.get()) g->SetPersonOut(person);
  if (auto it = _groundDic.find(groundName); it != _groundDic.end())
    if (Ground* g = it->second.script.get()) g->SetPersonOn(person);
}

void GroundManager::InitTypeSign() {
  Transform* signs = Marker("B");
  if (!signs) return;
  const engine::Template* res = IOCom::Instace().LoadResource(kFishRes);
  if (!res) {
    Log::Error(std::string("InitTypeSign: no resource ") + kFishRes);
    return;
  }
  for (int i = 0; i < signs->childCount(); ++i) {
    Transform* point = signs->GetChild(i);
    GameObject* fish = engine::Instantiate(*res, point->position(), engine::Quaternion::identity());
    if (!fish) continue;
    // The sign takes its marker's name, which is also its key for GetTouchSign and RemoveSign.
    fish->name = point->gameObject()->name;
    if (TouchFish* tb = fish->GetComponent<TouchFish>()) _touchDic[fish->name] = tb;
  }
}

TouchFish* GroundManager::GetTouchSign(const std::string& name) const {
  auto it = _touchDic.find(name);
  // An entry whose object has been destroyed counts as missing.
  if (it != _touchDic.end() && it->second) return it->second.get();
  Log::Error("have no " + name);
  return nullptr;
}

void GroundManager::AddSign(TouchFish* tb) {
  // Keeps the first sign under a name; a later one with the same name is not recorded.
  if (tb) _touchDic.try_emplace(tb->gameObject()->name, tb);
}

bool GroundManager::RemoveSign(const std::string& name) {
  auto it = _touchDic.find(name);
  if (it == _touchDic.end()) return false;
  // The object may already be gone; the entry is erased all the same and the result is true.
  if (TouchFish* tb = it->second.get()) engine::Destroy(tb->gameObject());
  _touchDic.erase(it);
  return true;
}

void GroundManager::Clear() {
  // Signs are created without the map as their parent, so they are destroyed one by one, before
  // the table with their handles is emptied. The tile tables are only emptied; the tile objects
  // are not touched here.
  for (auto& [name, sign] : _touchDic)
    if (TouchFish* tb = sign.get()) engine::Destroy(tb->gameObject());
  _touchDic.clear();
  _groundDic.clear();
  _posIndexList.clear();
  _indexNameDic.clear();
}
