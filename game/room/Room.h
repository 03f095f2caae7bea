#pragma once
// The room the player has joined. This part holds what the join needs: the room id that every
// room request and every relay envelope carries, the room's timer service and its players.
#include <map>
#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"

/// The room types the server knows.
enum class ERoomType { ghost = 0, whale = 1 };

class Room : public engine::Component {
 public:
  /// One participant of the room.
  struct STUUIPERSONINFO {
    engine::Ref<engine::GameObject> obj;  ///< the model shown for this player, may be null
    int roleid = 0;
    int skinid = 0;
    bool ready = false;
    std::string name;
    int index = 0;  ///< lobby stand 0..5
  };

  /// The live room, null when none exists.
  static Room* Instance() { return _instance; }

  /// The text of the room server's "roomId" for the room joined last.
  static std::string _roomId;

  /// Enters a participant (a later entry of the same uid replaces it).
  void AddPlayer(const std::string& uid, int roldId, int skinId, const std::string& name, bool ready);

  /// Sets the instance and adds the room's timer service to this object.
  void Awake() override;
  void OnDestroy() override;

  static void Reflect(engine::TypeBuilder<Room>&) {}

  std::map<std::string, STUUIPERSONINFO> _personDic;
  ERoomType _roomType = ERoomType::ghost;

 private:
  static Room* _instance;
};
