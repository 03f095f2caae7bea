// Fuzzes the game's handling of what the server says: any body, as a push on any route the
// session or the room listens to, or as the answer to any request the session makes, goes
// through the real protocol client into ConnectionCenter and Room on a scripted transport.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/World.h"
#include "room/Room.h"
#include "session/ConnectionCenter.h"
#include "session/UserInfo.h"
#include "ScriptedClient.h"

using namespace tb::pomelo;

namespace {

const char* const kPushRoutes[] = {"onAddRoom",     "onReady",         "onGameStart",     "onExitRoom",
                                   "onUseSkinId",   "onSendMessageTime", "onExchangeGhost", "onTick",
                                   "onGameEnd",     "onBroadcast",     "onPickUpGold",    "onNoSuchRoute"};

// Each sends one request whose answer the input then supplies.
using Ask = void (*)(ConnectionCenter&);
const Ask kRequests[] = {
    [](ConnectionCenter& c) { c.SendAddRoom(0); },
    [](ConnectionCenter& c) { c.ClickReady([](bool) {}); },
    [](ConnectionCenter& c) { c.SendChangeSkin([] {}, [] {}); },
    [](ConnectionCenter& c) { c.BuySkin(102, [] {}); },
    [](ConnectionCenter& c) { c.PickUpGold("1", "11", 10, [] {}); },
    [](ConnectionCenter& c) { c.PickDownGold("1", 10, "12", "p", [](const std::string&) {}); },
    [](ConnectionCenter& c) { c.ExChangeGhost("1", [] {}); },
    [](ConnectionCenter& c) { c.ReceiveItem("1", 0, 0, 3, 0, 0, 0, 1, [](bool, int, int, int, int, int) {}); },
};

struct Rig : ScriptedClient {
  Rig() {
    UserInfo::Instance().UID = "1";
  }

  // The newest controller's link is up and handshaken, and a room hangs under it.
  ScriptedTransport* Ready() {
    ScriptedTransport* net = transports.back();
    if (net->IsOpen() && net->OpenCount() > accepted_) {
      accepted_ = net->OpenCount();
      net->AcceptConnection();
      world->Frame();
      net->Deliver(EncodePackage(PackageType::Handshake, R"({"code":200,"sys":{}})"));
      world->Frame();
    }
    ConnectionCenter* center = ConnectionCenter::Instance();
    if (center && !Room::Instance()) {
      engine::GameObject::Create("Room", center->transform())->AddComponent<Room>();
      world->Frame();
    }
    net->TakeSent();
    return net;
  }

  // The id of the last request in what the client sent.
  static std::uint32_t LastRequestId(const std::string& bytes) {
    std::vector<PackageView> packages;
    DecodePackages(bytes, packages);
    std::uint32_t id = 0;
    for (const PackageView& p : packages) {
      WireMessage m;
      if (p.type == PackageType::Data && DecodeMessage(p.body, m) == WireError::None && m.type == MessageType::Request)
        id = m.id;
    }
    return id;
  }

 private:
  int accepted_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Rig rig;
  if (size < 1) return 0;
  const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  ScriptedTransport* net = rig.Ready();
  const unsigned pick = data[0];
  if (pick & 0x80) {
    ConnectionCenter* center = ConnectionCenter::Instance();
    if (!center) return 0;
    kRequests[(pick & 0x7f) % std::size(kRequests)](*center);
    rig.world->Frame();
    const std::uint32_t id = Rig::LastRequestId(net->TakeSent());
    if (id == 0) return 0;
    net->Deliver(EncodePackage(PackageType::Data, EncodeMessage({MessageType::Response, id, false, 0, "", body})));
  } else {
    const char* route = kPushRoutes[pick % std::size(kPushRoutes)];
    net->Deliver(EncodePackage(PackageType::Data, EncodeMessage({MessageType::Push, 0, false, 0, route, body})));
  }
  rig.world->Frame();
  rig.world->Frame();
  return 0;
}
