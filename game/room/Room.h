#pragma once
// The room the player has joined. This part holds the room id that every room request and
// every relay envelope carries.
#include <string>

#include "engine/GameObject.h"
#include "engine/Registry.h"

class Room : public engine::Component {
 public:
  /// The text of the room server's "roomId" for the room joined last.
  static std::string _roomId;

  static void Reflect(engine::TypeBuilder<Room>&) {}
};
