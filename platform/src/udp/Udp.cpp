#include "platform/Udp.h"

#include <sys/socket.h>

#include <array>
#include <asio.hpp>
#include <atomic>
#include <thread>

#include "platform/NetImpairment.h"

namespace tb {

const char* ToString(IpFamily family) { return family == IpFamily::V6 ? "V6" : "V4"; }

namespace {

IpAddress FromAsio(const asio::ip::address& address) {
  return IpAddress{address.is_v6() ? IpFamily::V6 : IpFamily::V4, address.to_string()};
}

}  // namespace

std::optional<IpAddress> ParseIpAddress(std::string_view text) {
  asio::error_code ec;
  asio::ip::address address = asio::ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  return FromAsio(address);
}

ResolveResult ResolveHost(std::string_view host) {
  ResolveResult result;
  if (auto literal = ParseIpAddress(host)) {
    result.addresses.push_back(*literal);
    return result;
  }
  asio::io_context io;
  asio::ip::udp::resolver resolver(io);
  asio::error_code ec;
  // No address-configured filter: the caller walks every address in the resolver's order.
  auto entries = resolver.resolve(std::string(host), "", asio::ip::resolver_base::flags(), ec);
  if (ec) {
    result.error = ec.message();
    return result;
  }
  for (const auto& entry : entries) result.addresses.push_back(FromAsio(entry.endpoint().address()));
  if (result.addresses.empty()) result.error = "no address";
  return result;
}

struct UdpSocket::Impl {
  asio::io_context io;
  asio::ip::udp::socket socket{io};
  std::thread worker;
  std::atomic<bool> open{false};
  ReceiveHandler handler;
  std::array<std::uint8_t, 65536> buffer{};
  std::atomic<std::uint64_t> sendErrors{0};
  IpFamily family = IpFamily::V4;
  std::uint16_t localPort = 0;
  int descriptor = -1;  // the socket's, for the worker's receives and the owner's sends
  std::unique_ptr<DelayLine> impaired;  // a bad network on purpose (NetImpairment), else null

  // One blocking receive per datagram: the worker wakes once for each (or not at all while
  // datagrams queue up), without a reactor in between. Close shuts the receive side down,
  // which ends the wait.
  void ReceiveLoop() {
    for (;;) {
      const ssize_t n = ::recv(descriptor, buffer.data(), buffer.size(), 0);
      if (!open.load()) return;
      // A refused send (no peer listening yet) shows up here as an error; receiving goes on.
      if (n >= 0) handler(std::vector<std::uint8_t>(buffer.data(), buffer.data() + n));
    }
  }
};

UdpSocket::UdpSocket(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

UdpSocket::~UdpSocket() { Close(); }

std::unique_ptr<UdpSocket> UdpSocket::Connect(const IpAddress& remote, std::uint16_t port, std::string* error) {
  auto fail = [&](const std::string& what, const asio::error_code& ec) -> std::unique_ptr<UdpSocket> {
    if (error) *error = what + ": " + ec.message();
    return nullptr;
  };
  asio::error_code ec;
  asio::ip::address address = asio::ip::make_address(remote.text, ec);
  if (ec) return fail("address " + remote.text, ec);

  auto impl = std::make_unique<Impl>();
  impl->family = address.is_v6() ? IpFamily::V6 : IpFamily::V4;
  const auto protocol = address.is_v6() ? asio::ip::udp::v6() : asio::ip::udp::v4();
  impl->socket.open(protocol, ec);
  if (ec) return fail("open", ec);
  asio::ip::address any = address.is_v6() ? asio::ip::address(asio::ip::address_v6::any())
                                          : asio::ip::address(asio::ip::address_v4::any());
  impl->socket.bind(asio::ip::udp::endpoint(any, 0), ec);
  if (ec) return fail("bind", ec);
  impl->socket.connect(asio::ip::udp::endpoint(address, port), ec);
  if (ec) return fail("connect", ec);
  impl->localPort = impl->socket.local_endpoint(ec).port();
  impl->descriptor = impl->socket.native_handle();
  impl->open = true;
  Impl* raw = impl.get();
  auto udp = std::unique_ptr<UdpSocket>(new UdpSocket(std::move(impl)));
  if (const NetImpairment bad = NetImpairment::Get(); bad.Any()) {
    UdpSocket* socket = udp.get();
    raw->impaired = std::make_unique<DelayLine>(bad, DelayLine::Mode::Datagrams, [socket](std::string bytes) { socket->Send(bytes); });
  }
  return udp;
}

bool UdpSocket::Send(std::span<const std::uint8_t> bytes) {
  if (!impl_ || !impl_->open.load()) return false;
  if (impl_->impaired && !DelayLine::Passing()) {
    impl_->impaired->Push(std::string(bytes.begin(), bytes.end()));
    return true;
  }
  // Straight from the caller's thread on the descriptor, without waking the worker: a datagram
  // either goes to the kernel now or is lost (a full send buffer drops it, as the network may).
  // The socket is closed only by Close, on this same thread, after it has stopped the delay line.
  ssize_t sent = ::send(impl_->descriptor, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent < 0) ++impl_->sendErrors;
  return true;
}

bool UdpSocket::Send(std::string_view text) {
  return Send(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void UdpSocket::StartReceive(ReceiveHandler handler) {
  if (!impl_ || !impl_->open.load() || impl_->worker.joinable()) return;
  impl_->handler = std::move(handler);
  Impl* impl = impl_.get();
  impl_->worker = std::thread([impl] { impl->ReceiveLoop(); });
}

void UdpSocket::Close() {
  if (!impl_) return;
  impl_->impaired.reset();  // its thread sends through this socket
  if (!impl_->open.exchange(false)) return;
  if (impl_->worker.joinable()) {
    // Wakes the blocked receive (it returns as if at the end), and the loop sees the socket closed.
    ::shutdown(impl_->descriptor, SHUT_RD);
    impl_->worker.join();
  }
  asio::error_code ignored;
  impl_->socket.close(ignored);
}

bool UdpSocket::IsOpen() const { return impl_ && impl_->open.load(); }
IpFamily UdpSocket::Family() const { return impl_->family; }
std::uint16_t UdpSocket::LocalPort() const { return impl_->localPort; }
std::uint64_t UdpSocket::SendErrors() const { return impl_->sendErrors.load(); }

}  // namespace tb
