#include "room/Room.h"

std::string Room::_roomId;

TB_REGISTER_COMPONENT(Room)
