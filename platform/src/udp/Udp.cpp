#include "platform/Udp.h"

#include <sys/socket.h>

#include <array>
#include <asio.hpp>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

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
  std::atomic<bool> open{false};
  std::array<std::uint8_t, 65536> buffer{};
  // A datagram read by a drain that found it arrived after the drain began; it waits in
  // `buffer` for the next drain.
  std::optional<std::size_t> held;
  std::atomic<std::uint64_t> sendErrors{0};
  IpFamily family = IpFamily::V4;
  std::uint16_t localPort = 0;
  int descriptor = -1;  // the socket's, for the owner's sends and receives without a reactor
  std::unique_ptr<DelayLine> impaired;  // a bad network on purpose (NetImpairment), else null

  /// The next datagram into `buffer` without waiting, with the time the kernel received it
  /// (none when it did not say); false when nothing is left to read.
  bool ReadNext(std::size_t& size, std::optional<timespec>& arrived) {
    for (;;) {
      iovec part{buffer.data(), buffer.size()};
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
      msghdr message{};
      message.msg_iov = &part;
      message.msg_iovlen = 1;
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      const ssize_t n = ::recvmsg(descriptor, &message, MSG_DONTWAIT);
      if (n < 0) {
        // A refused send (no peer listening yet) shows up here once as an error; reading goes on.
        if (errno == ECONNREFUSED || errno == EINTR) continue;
        return false;
      }
      size = static_cast<std::size_t>(n);
      arrived.reset();
      for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SO_TIMESTAMPNS) continue;
        timespec stamp;
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        arrived = stamp;
      }
      return true;
    }
  }
};

namespace {

bool Later(const timespec& a, const timespec& b) { return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec; }

}  // namespace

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
  // The kernel stamps each datagram on arrival, so a drain can tell what came while it ran.
  const int on = 1;
  if (::setsockopt(impl->descriptor, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0)
    return fail("arrival stamps", asio::error_code(errno, asio::system_category()));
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
  // Straight from the caller's thread on the descriptor: a datagram either goes to the kernel
  // now or is lost (a full send buffer drops it, as the network may). The socket is closed only
  // by Close, on this same thread, after it has stopped the delay line.
  ssize_t sent = ::send(impl_->descriptor, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent < 0) ++impl_->sendErrors;
  return true;
}

bool UdpSocket::Send(std::string_view text) {
  return Send(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::size_t UdpSocket::Receive(const DatagramHandler& handler) {
  if (!impl_ || !impl_->open.load()) return 0;
  timespec began{};
  ::clock_gettime(CLOCK_REALTIME, &began);  // the clock the kernel's arrival stamps are on
  std::size_t count = 0;
  std::size_t size = 0;
  std::optional<timespec> arrived;
  if (impl_->held) {
    size = *std::exchange(impl_->held, std::nullopt);
  } else if (!impl_->ReadNext(size, arrived)) {
    return 0;
  }
  for (;;) {
    if (arrived && Later(*arrived, began)) {
      impl_->held = size;
      return count;
    }
    handler(std::span<const std::uint8_t>(impl_->buffer.data(), size));
    ++count;
    if (!impl_->open.load() || !impl_->ReadNext(size, arrived)) return count;
  }
}

void UdpSocket::Close() {
  if (!impl_) return;
  impl_->impaired.reset();  // its thread sends through this socket
  if (!impl_->open.exchange(false)) return;
  impl_->held.reset();
  asio::error_code ignored;
  impl_->socket.close(ignored);
}

bool UdpSocket::IsOpen() const { return impl_ && impl_->open.load(); }
IpFamily UdpSocket::Family() const { return impl_->family; }
std::uint16_t UdpSocket::LocalPort() const { return impl_->localPort; }
std::uint64_t UdpSocket::SendErrors() const { return impl_->sendErrors.load(); }

}  // namespace tb
