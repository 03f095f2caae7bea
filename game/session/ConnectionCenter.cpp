#include "session/ConnectionCenter.h"

#include "room/Room.h"
#include "session/RelayEnvelope.h"
#include "session/UDPCom.h"

void ConnectionCenter::Broadcast(std::string_view uid, std::optional<std::string_view> info) {
  UDPCom* udp = UDPCom::Instance();
  if (!udp) return;
  udp->Send(RelayEnvelope::Build(uid, Room::_roomId, info));
}
