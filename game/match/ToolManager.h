#pragma once
// The item boxes and coins lying on (or flying over) the arena. Boxes stand on the arena's item
// positions; coins lie at gold positions, keyed by the whole parts of their ground point, or fly
// out of a character to where they land. One per fight scene.
#include <map>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Registry.h"

class BoxTouch;

class ToolManager : public engine::Component {
 public:
  /// Coin values; a coin's kind is known by its value.
  static constexpr int GOLDNUM = 30;
  static constexpr int SILVERNUM = 20;
  static constexpr int COPPERNUM = 10;

  /// The live manager of the fight scene, or null.
  static ToolManager* Instance() { return _instance; }

  /// The gold position key of a ground point: whole part of z + 10000 x whole part of x, both
  /// cut toward zero.
  static int GoldKey(engine::Vector3 pos);

  /// Places one coin of value `gold` at `pos`; uId "-1" puts it there at once, any other uid
  /// throws it out of that character. Returns the coin's position key.
  int SetLogicGold(engine::Vector3 pos, int gold, const std::string& uId);
  /// Appends a coin object to the list of key `posi`.
  void AddGold(int posi, engine::GameObject* goldObj);
  /// The live coins at key `posi` in placement order (empty when none). Owned by the scene.
  std::vector<engine::GameObject*> GetGold(int posi) const;
  /// Destroys every coin at key `posNum` and forgets the key; returns how many there were.
  int RemoveGold(int posNum);
  /// Places an item box on every listed item position that has none.
  void Refresh(const std::vector<int>& list);
  /// Destroys and forgets the box at item position `posId` (nothing when none).
  void RemoveItem(int posId);
  void RemoveTool(int posId);
  /// Destroys the item object registered under `uuid`, or else the coins at the key `uuid`.
  void RemoveTool(const std::string& uuid);
  /// The flying-coin templates (gold, silver, copper).
  const engine::TemplateRef& GetGoldPrefab() const { return _showPrefabs.at(2); }
  const engine::TemplateRef& GetSliverPrefab() const { return _showPrefabs.at(1); }
  const engine::TemplateRef& GetCopperPrefab() const { return _showPrefabs.at(0); }
  /// Destroys `obj` when it exists.
  void RemovePrefab(engine::GameObject* obj);
  /// Forgets every box and coin (the scene objects go with the scene).
  void Clear();

  void Awake() override;
  void OnDestroy() override;
  static void Reflect(engine::TypeBuilder<ToolManager>& t);

  engine::TemplateRef _boxPrefab;
  /// Coins placed on the arena: 0 copper, 1 silver, 2 gold.
  std::vector<engine::TemplateRef> _goldPrefabs = std::vector<engine::TemplateRef>(3);
  /// Coins shown flying to a magnet: 0 copper, 1 silver, 2 gold.
  std::vector<engine::TemplateRef> _showPrefabs = std::vector<engine::TemplateRef>(3);
  std::map<int, engine::Ref<BoxTouch>> _boxDic;
  std::map<int, std::vector<engine::Ref<engine::GameObject>>> _goldDic;

 private:
  void ThrowFlight(engine::GameObject* coin, engine::Vector3 start, engine::Vector3 target);
  static ToolManager* _instance;
};
