#pragma once
// The UDP relay channel of a room: one connected socket per room join, drained once per physics
// step on the main thread, which hands each record to the match controller.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Registry.h"
#include "platform/Udp.h"

class MyTimeManager;

class UDPCom : public engine::Component {
 public:
  /// Datagrams handed to the channel other than by its socket (a replayed match), drained with
  /// the socket's; may be filled from any thread.
  class DatagramQueue {
   public:
    void Push(std::vector<std::uint8_t> datagram);
    std::size_t Count() const;
    /// The oldest datagram; empty when there is none.
    std::vector<std::uint8_t> Pop();
    void Clear();

   private:
    mutable std::mutex _lock;
    std::deque<std::vector<std::uint8_t>> _items;
  };

  /// Host-name lookup used by SetUDPInfo (replaceable so tests can fix the answer order).
  using Resolver = std::function<tb::ResolveResult(std::string_view host)>;

  /// The live channel, set at creation; null when none exists.
  static UDPCom* Instance() { return _instance; }
  /// Shared by every instance and every room; lives for the whole run.
  static DatagramQueue& _queueUDP();
  /// Empty restores the system resolver.
  static void SetResolver(Resolver resolver);

  /// Opens the relay socket of the room just joined (a literal address or a host name; the
  /// first IPv4 or IPv6 answer in order). Closes the previous room's socket.
  /// On a bad address or port (outside 1-65535) there is no socket: this room's records are
  /// neither sent nor received, and the answer is false.
  bool SetUDPInfo(const std::string& ip, int port);
  /// Sends one datagram to the relay (text outside ASCII becomes "?"); dropped (false) when there
  /// is no socket or the match controller reports the game ended.
  bool Send(std::string_view info);

  /// Room join: sends the registration ("u" and "r" only, own uid) once, then starts the
  /// keep-alive timer in `timers` (at once, 9999 times, every 2 s). Returns the timer id.
  static int StartRegistration(MyTimeManager& timers);

  void Awake() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  static void Reflect(engine::TypeBuilder<UDPCom>&) {}

  /// The relay address in use (numeric), empty before the first join.
  std::string _ip;
  int _port = 0;
  std::unique_ptr<tb::UdpSocket> _client;
  bool _v6 = false;

 private:
  static UDPCom* _instance;
  static Resolver _resolver;
};
