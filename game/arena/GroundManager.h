#pragma once
// The arena of a match: builds the map template the room names, indexes its tiles by name,
// answers the positions of its marker groups, applies the server's tile changes, keeps the
// whale room's fish signs, tests safe spots and flies the camera in before the match starts.
//
// Map template (children of the arena root): tiles (children with a `Ground`), "P" start
// points by index, "M" waypoints by name, "I" item points in order, "C" camera path in order,
// "G" gold groups whose markers are named by coin kind, "B" fish sign points; obstacles on the
// layer "FSCENEOBJ".
#include <map>
#include <string>
#include <vector>

#include "arena/Ground.h"
#include "engine/GameObject.h"
#include "engine/Registry.h"

class Person;
class TouchFish;

class GroundManager : public engine::Component {
 public:
  /// The part of the ground plane a tile covers where the map puts it: [min, max) on x and z,
  /// so a point on a border belongs to the tile on its +x/+z side.
  struct Footprint {
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    bool Holds(float x, float z) const { return x >= minX && x < maxX && z >= minZ && z < maxZ; }
  };

  /// A tile's place in the template and its component; a replaced tile takes the same pose.
  struct STUGroundPos {
    engine::Ref<engine::Transform> parent;
    engine::Vector3 pos{};          ///< local position
    engine::Quaternion rotate{};    ///< local rotation
    engine::Vector3 scare{1, 1, 1}; ///< local scale
    engine::Ref<Ground> script;
    Footprint home;  ///< what its collider covers in that place
  };

  /// Height of the ground surface, world units.
  static constexpr float GROUNDHEIGHT = 0;
  /// The answer of GetItemPos for an index beyond the item points: far outside every arena.
  static constexpr engine::Vector3 kNoItemPos{6666, 0, 0};
  /// Depth below the ground surface from which a tile counts as fallen away (CheckPoint).
  static constexpr float kFallenDepth = 0.5f;
  /// Resource of a whale room's fish sign.
  static constexpr const char* kFishRes = "People_2.0/m_r_fish_01";

  /// The live manager of the fight scene, null outside it.
  static GroundManager* Instance() { return _instance; }

  /// Builds the map `prefabName` (a resource below "DynamicLoad/"), puts the room's sky on the
  /// sky dome and starts the camera's intro flight, which ends in Logic::ReadyTimeStart.
  void InitGround(const std::string& prefabName);
  /// World position of the start point "P/<index>"; zero (with a log line) when missing.
  engine::Vector3 GetPos(int index) const;
  /// World position of the waypoint "M/<name>"; zero (with a log line) when missing.
  engine::Vector3 GetMPos(const std::string& name) const;
  /// Whether the map has the waypoint "M/<name>".
  bool HasMPos(const std::string& name) const;
  /// World position of the index-th item point, or kNoItemPos beyond the list.
  engine::Vector3 GetItemPos(int index) const;
  /// The direct children of the arena root's child at `posName` ("G/<group>"), in child order;
  /// empty when missing. Owned by the scene; do not keep the pointers across frames.
  std::vector<engine::Transform*> GetPosList(const std::string& posName) const;
  /// The tile's index (order met by InitGround, from 0), or -1 for a name that is not a tile.
  int GetIndexFromName(const std::string& name) const;
  /// The map's resource name (bomb salvos are "Scene_Object/<name>_<salvo>").
  std::string GetGroundName() const { return _groundName; }
  /// Places a fish sign at each "B" point (whale rooms).
  void InitTypeSign();
  /// The fish sign of that name; null (with the error "have no <name>") when not registered.
  TouchFish* GetTouchSign(const std::string& name) const;
  /// Registers a sign under its object's name unless that name is registered.
  void AddSign(TouchFish* tb);
  /// Destroys and unregisters the sign of that name; false when there is none.
  bool RemoveSign(const std::string& name);
  /// Whether `pos` lies above plain ground (not ice "b", not glue "j", not raised, not a tile
  /// falling away, no obstacle); `re` is the ground point then, zero otherwise. Keeps no state.
  static bool CheckPoint(engine::Vector3 pos, engine::Vector3& re);
  /// Destroys the signs and empties the tile index (end of the match).
  void Clear();

  /// Replaces the tile's model by `resPath` (when not empty) and sets its behaviour.
  void ChangeGround(const std::string& name, const std::string& resPath, int type, const GroundParams& paramArray);
  /// Sends the tile along the waypoints `poslist[fixNum...]`; type 3 once, 4 looping.
  void MoveGround(const std::string& name, float speed, int type, float modtime, const std::vector<std::string>& poslist,
                  int fixNum);
  /// The character moved from tile `oldName` to tile `groundName` (either may be no tile).
  void ChangeOnGround(Person* person, const std::string& oldName, const std::string& groundName);
  /// Indexes a child of the arena root that carries a `Ground`, in its present place; false
  /// (nothing indexed) when a tile of that name is indexed already.
  bool AddTile(engine::Transform* tile);
  /// The tile whose place in the map covers the point (x, z) of the ground plane, wherever the
  /// tile is now; empty when none. Depends on the map alone, so every client gives one answer.
  std::string TileHomeAt(float x, float z) const;
  /// A character has stepped onto the tile `name` (no tile: nothing): a breaking tile counts it.
  void CountStep(const std::string& name);
  /// Up to `num` safe spots on rings of spacing `mid` (> 0) around `pos`, nearest first,
  /// searched to the first ring beyond 20 units; may be short or empty.
  std::vector<engine::Vector3> GetRelifeNearPos(engine::Vector3 pos, int num, float mid) const;

  void Awake() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<GroundManager>& t);

  std::vector<engine::Vector3> _refreshPosList;
  std::map<std::string, STUGroundPos> _groundDic;
  std::vector<engine::Ref<engine::Transform>> _posIndexList;
  std::map<std::string, int> _indexNameDic;
  engine::Ref<engine::GameObject> _ground;  ///< the arena root "Ground"
  std::string _groundName;
  std::map<std::string, engine::Ref<TouchFish>> _touchDic;

 private:
  bool IndexTiles();
  void SetSky();
  void StartIntro();
  /// The flight is over: the camera follows the local character and the match takes over.
  void EndIntro(engine::GameObject* camera);
  engine::Transform* Marker(const std::string& path) const;

  static GroundManager* _instance;
};
