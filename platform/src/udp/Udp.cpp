#include "platform/Udp.h"

#include <sys/socket.h>

#include <array>
#include <asio.hpp>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/NetImpairment.h"

namespace tb {

const char* ToString(IpFamily family) { return family == IpFamily::V6 ? "V6" : "V4"; }

namespace {

IpAddress FromAsio(const asio::ip::address& address) {
  return IpAddress{address.is_v6() ? IpFamily::V6 : IpFamily::V4, address.to_string()};
}

}  // namespace

// The text returned is asio's own spelling, not the input: 0:0:0:0:0:0:0:1 comes back as ::1.
std::optional<IpAddress> ParseIpAddress(std::string_view text) {
  asio::error_code ec;
  asio::ip::address address = asio::ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  return FromAsio(address);
}

// Blocks the calling thread while a name is looked up; a literal address returns before any
// resolver is made.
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
  // Datagrams come in batches of up to kSlots per system call, each slot with room for the
  // largest datagram (pages the kernel never writes to stay untouched) and its arrival stamp.
  static constexpr unsigned kSlots = 16;
  static constexpr std::size_t kSlotBytes = 65536;
  using Control = std::array<char, CMSG_SPACE(sizeof(timespec))>;

  asio::io_context io;
  asio::ip::udp::socket socket{io};
  std::atomic<bool> open{false};
  std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[kSlots * kSlotBytes]};
  std::array<iovec, kSlots> parts{};
  alignas(cmsghdr) std::array<Control, kSlots> controls{};
  std::array<mmsghdr, kSlots> messages{};
  // The slots [next, filled) of the last batch, not yet handed over: the drain that read them
  // found them arrived after it began, so they wait for the next drain.
  unsigned next = 0, filled = 0;
  std::atomic<std::uint64_t> sendErrors{0};
  IpFamily family = IpFamily::V4;
  std::uint16_t localPort = 0;
  int descriptor = -1;  // the socket's, for the owner's sends and receives without a reactor
  std::unique_ptr<DelayLine> impaired;  // a bad network on purpose (NetImpairment), else null

  /// Reads the next batch without waiting into the slots; false when nothing was waiting.
  bool ReadBatch() {
    next = filled = 0;
    for (unsigned i = 0; i < kSlots; ++i) {
      parts[i] = {bytes.get() + i * kSlotBytes, kSlotBytes};
      messages[i].msg_hdr = msghdr{};
      messages[i].msg_hdr.msg_iov = &parts[i];
      messages[i].msg_hdr.msg_iovlen = 1;
      messages[i].msg_hdr.msg_control = controls[i].data();
      messages[i].msg_hdr.msg_controllen = controls[i].size();
    }
    for (;;) {
      const int n = ::recvmmsg(descriptor, messages.data(), kSlots, MSG_DONTWAIT, nullptr);
      if (n >= 0) {
        filled = static_cast<unsigned>(n);
        return n > 0;
      }
      // A refused send (no peer listening yet) shows up here once as an error; reading goes on.
      if (errno != ECONNREFUSED && errno != EINTR) return false;
    }
  }

  std::span<const std::uint8_t> Datagram(unsigned slot) const {
    return {bytes.get() + slot * kSlotBytes, messages[slot].msg_len};
  }

  /// Whether the kernel stamped the slot's datagram later than `time`.
  bool ArrivedAfter(unsigned slot, const timespec& time) {
    msghdr& header = messages[slot].msg_hdr;
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SO_TIMESTAMPNS) continue;
      timespec stamp;
      std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
      return stamp.tv_sec != time.tv_sec ? stamp.tv_sec > time.tv_sec : stamp.tv_nsec > time.tv_nsec;
    }
    return false;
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
  Impl& in = *impl_;
  timespec began{};
  ::clock_gettime(CLOCK_REALTIME, &began);  // the clock the kernel's arrival stamps are on
  std::size_t count = 0;
  // What the last drain left waiting first, then batches until one comes short of full (the
  // kernel had no more).
  bool fresh = false;
  for (;;) {
    for (; in.next < in.filled; ++in.next) {
      if (in.ArrivedAfter(in.next, began)) return count;
      handler(in.Datagram(in.next));
      ++count;
      if (!in.open.load()) return count;
    }
    if ((fresh && in.filled < Impl::kSlots) || !in.ReadBatch()) return count;
    fresh = true;
  }
}

void UdpSocket::Close() {
  if (!impl_) return;
  impl_->impaired.reset();  // its thread sends through this socket
  if (!impl_->open.exchange(false)) return;
  impl_->next = impl_->filled = 0;
  asio::error_code ignored;
  impl_->socket.close(ignored);
}

bool UdpSocket::IsOpen() const { return impl_ && impl_->open.load(); }
IpFamily UdpSocket::Family() const { return impl_->family; }
std::uint16_t UdpSocket::LocalPort() const { return impl_->localPort; }
std::uint64_t UdpSocket::SendErrors() const { return impl_->sendErrors.load(); }

}  // namespace tb
