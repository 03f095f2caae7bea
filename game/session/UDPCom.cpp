/*
 * Connects a room to its relay and passes what arrives on to the match. SetUDPInfo replaces the
 * socket on each call, Send writes to it, and FixedUpdate drains first the shared datagram queue
 * and then the socket, both through the same parsing step into Logic::AddInfo. Without a socket,
 * Send refuses while the queue is still drained. The queue has its own lock; the socket and the
 * other fields have none here.
 */
#include "session/UDPCom.h"

#include "engine/Counters.h"
#include "engine/Log.h"
#include "match/Logic.h"
#include "match/MyTimeManager.h"
#include "session/ConnectionCenter.h"
#include "session/RelayEnvelope.h"
#include "session/UserInfo.h"

UDPCom* UDPCom::_instance = nullptr;
UDPCom::Resolver UDPCom::_resolver;

void UDPCom::DatagramQueue::Push(std::vector<std::uint8_t> datagram) {
  std::lock_guard lock(_lock);
  _items.push_back(std::move(datagram));
}

std::size_t UDPCom::DatagramQueue::Count() const {
  std::lock_guard lock(_lock);
  return _items.size();
}

// Count and Pop lock separately, so the queue may have changed in between; an empty result covers
// that case instead of reading the front of an empty deque.
std::vector<std::uint8_t> UDPCom::DatagramQueue::Pop() {
  std::lock_guard lock(_lock);
  if (_items.empty()) return {};
  std::vector<std::uint8_t> front = std::move(_items.front());
  _items.pop_front();
  return front;
}

void UDPCom::DatagramQueue::Clear() {
  std::lock_guard lock(_lock);
  _items.clear();
}

UDPCom::DatagramQueue& UDPCom::_queueUDP() {
  static DatagramQueue queue;
  return queue;
}

void UDPCom::SetResolver(Resolver resolver) { _resolver = std::move(resolver); }

void UDPCom::Awake() {
  _queueUDP();  // created on first use, before any socket thread can touch it
  _instance = this;
}

void UDPCom::OnDestroy() {
  if (_client) _client->Close();
  _client.reset();
  // A newer channel may already have registered itself in Awake, so only this object's own entry
  // is taken down.
  if (_instance == this) _instance = nullptr;
}

bool UDPCom::SetUDPInfo(const std::string& ip, int port) {
  // Each join makes a new socket; the previous room's would otherwise keep a thread and stale traffic.
  if (_client) _client->Close();
  _client.reset();

  // Literal addresses need no lookup. Other text goes to the installed resolver or, when none is
  // set, to tb::ResolveHost.
  std::optional<tb::IpAddress> address = tb::ParseIpAddress(ip);
  if (address) {
    engine::Log::Info(address->family == tb::IpFamily::V4 ? "U2 V4" : "U2 V6");
  } else {
    tb::ResolveResult resolved = _resolver ? _resolver(ip) : tb::ResolveHost(ip);
    if (!resolved.error.empty() || resolved.addresses.empty()) {
      engine::Log::Warning("UDP relay " + ip + " not resolved: " +
                           (resolved.error.empty() ? std::string("no address") : resolved.error));
      return false;
    }
    address = resolved.addresses.front();
    engine::Log::Info(address->family == tb::IpFamily::V4 ? "U1 V4" : "U1 V6");
  }
  // Checked before the cast to 16 bits below, which would wrap: 70000 would become port 4464.
  if (port < 1 || port > 65535) {
    engine::Log::Warning("UDP relay port out of range: " + std::to_string(port));
    return false;
  }
  _v6 = address->family == tb::IpFamily::V6;

  std::string error;
  _client = tb::UdpSocket::Connect(*address, static_cast<std::uint16_t>(port), &error);
  if (!_client) {
    engine::Log::Warning("UDP relay " + address->text + " not usable: " + error);
    return false;
  }
  _ip = address->text;
  _port = port;
  return true;
}

bool UDPCom::Send(std::string_view info) {
  Logic* logic = Logic::Instance();
  // A missing match controller does not block sending; only one that reports the end does.
  if (logic && logic->IsGameEnd()) return false;
  if (!_client) return false;
  return _client->Send(RelayEnvelope::ToAscii(info));
}

void UDPCom::FixedUpdate() {
  std::size_t malformed = 0;
  RelayEnvelope::ParseResult lastFault = RelayEnvelope::ParseResult::Ok;
  RelayEnvelope::Received received;
  auto take = [&](std::span<const std::uint8_t> datagram) {
    RelayEnvelope::ParseResult result = RelayEnvelope::Parse(datagram, received);
    switch (result) {
      case RelayEnvelope::ParseResult::Ok:
        engine::Counters::Get().AddReceived();
        Logic::AddInfo(received.uid, received.record);
        break;
      case RelayEnvelope::ParseResult::NoRecord:
      case RelayEnvelope::ParseResult::EmptyRecord:
        break;  // keep-alive echoes and empty records
      default:
        ++malformed;
        lastFault = result;
        break;
    }
  };
  // Only what is there now, in both: later arrivals wait for the next step.
  DatagramQueue& queue = _queueUDP();
  // The count is read once: with 3 queued, a fourth pushed meanwhile stays for the next step. The
  // popped datagram is a temporary that lives until `take` returns, so the span over it must not
  // be kept.
  for (std::size_t i = 0, count = queue.Count(); i < count; ++i) take(queue.Pop());
  if (_client) _client->Receive(take);
  if (malformed > 0) {
    // One line per step at most, so a flood cannot flood the log too.
    engine::Log::Warning("UDP skipped " + std::to_string(malformed) + " malformed datagram(s), last " +
                         RelayEnvelope::ToString(lastFault));
  }
}

// The timer callback captures nothing and reads the uid at each firing, so it does not depend on a
// particular channel object. 9999 firings 2 s apart cover about 5.5 hours.
int UDPCom::StartRegistration(MyTimeManager& timers) {
  ConnectionCenter::Broadcast(UserInfo::Instance().UID, "");
  // The relay forgets a client that falls silent; the timer ends with the room's timer service.
  int id = timers.CreateTimer(0, 9999, 2, [](int, const std::any&) {
    ConnectionCenter::Broadcast(UserInfo::Instance().UID, "");
  });
  timers.StartTimer(id);
  return id;
}

TB_REGISTER_COMPONENT(UDPCom)
