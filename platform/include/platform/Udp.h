#pragma once
// UDP socket with name resolution. The socket has no thread of its own: sends go to the kernel
// from the owner's thread at once, and the owner drains what has arrived when it is ready for
// it (once per game step), so waiting datagrams cost no wake-up.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tb {

enum class IpFamily { V4, V6 };
const char* ToString(IpFamily family);

/// A numeric IP address; `text` is its canonical form ("127.0.0.1", "::1").
struct IpAddress {
  IpFamily family = IpFamily::V4;
  std::string text;
};

/// The address when `text` is a literal IPv4 or IPv6 address, none otherwise.
std::optional<IpAddress> ParseIpAddress(std::string_view text);

/// Addresses of a host name in the resolver's order, or the resolver's error.
struct ResolveResult {
  std::vector<IpAddress> addresses;
  std::string error;  ///< empty on success
};

/// Blocking name resolution (IPv4 and IPv6); literal addresses resolve to themselves.
ResolveResult ResolveHost(std::string_view host);

/// A connected UDP socket bound to the any-address of its family on an ephemeral port.
class UdpSocket {
 public:
  /// Called by Receive with one datagram; the bytes are valid during the call only.
  using DatagramHandler = std::function<void(std::span<const std::uint8_t> datagram)>;

  /// Opens, binds to the family's any-address (port 0) and connects to `remote`:`port`.
  /// Returns null and sets `error` when any step fails.
  static std::unique_ptr<UdpSocket> Connect(const IpAddress& remote, std::uint16_t port, std::string* error);

  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  /// Sends one datagram to the connected peer without blocking; false once closed. Call from the
  /// thread that owns the socket (the one that closes it). Delivery is not confirmed.
  bool Send(std::span<const std::uint8_t> bytes);
  bool Send(std::string_view text);

  /// Hands every datagram that reached the socket before this call to `handler` in arrival
  /// order, without waiting; one that arrives while the drain runs waits for the next call.
  /// Returns how many were handed over (none once closed). Call from the owner's thread; the
  /// handler may close the socket, which ends the drain, but not destroy it.
  std::size_t Receive(const DatagramHandler& handler);

  /// Closes the socket; datagrams not yet drained are dropped. Idempotent.
  void Close();

  bool IsOpen() const;
  IpFamily Family() const;
  /// The bound local port (after binding to port 0).
  std::uint16_t LocalPort() const;
  /// Datagrams that failed to send (kept for diagnostics).
  std::uint64_t SendErrors() const;

 private:
  struct Impl;
  explicit UdpSocket(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tb
