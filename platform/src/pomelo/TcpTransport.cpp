// TCP transport of the Pomelo client: asio on an I/O thread of its own.
#include "platform/Pomelo.h"

#include "platform/NetImpairment.h"

#include <asio.hpp>

#include <array>
#include <cerrno>
#include <thread>

#include <sys/socket.h>

namespace tb::pomelo {
namespace {

using asio::ip::tcp;

// One stream. Everything here runs on the I/O thread; `done` stops its events for good.
struct Stream : std::enable_shared_from_this<Stream> {
  explicit Stream(asio::io_context& io, Transport::Events e)
      : socket(io), resolver(io), timer(io), events(std::move(e)) {}
  tcp::socket socket;
  tcp::resolver resolver;
  asio::steady_timer timer;
  Transport::Events events;
  std::array<char, 64 * 1024> readBuffer{};
  bool done = false;
  // Write state, guarded by the transport's writeMutex_: any thread may write.
  bool writable = false;
  bool writing = false;                // an async write is in flight
  std::vector<std::string> queued;     // waiting for the next async write
  std::vector<std::string> inFlight;   // owned by the async write in flight
};

class TcpTransport final : public Transport {
public:
  explicit TcpTransport(std::chrono::milliseconds tick)
      : tick_(tick), work_(asio::make_work_guard(io_)), thread_([this] { io_.run(); }) {}

  ~TcpTransport() override {
    asio::post(io_, [this] {
      if (stream_) Stop(*stream_);
      stream_.reset();
    });
    work_.reset();
    thread_.join();
  }

  void Open(const std::string& host, std::uint16_t port, Events events) override {
    DetachWriter();
    asio::post(io_, [this, host, port, events = std::move(events)]() mutable {
      if (stream_) Stop(*stream_);
      stream_ = std::make_shared<Stream>(io_, std::move(events));
      Resolve(stream_, host, port);
    });
  }

  // Writes at once from the calling thread when nothing is queued, so a request does not wait
  // for the I/O thread to wake; what the socket does not take goes through an async write,
  // which also gathers everything queued meanwhile into one write.
  void Send(std::string bytes) override {
    if (bytes.empty()) return;
    std::lock_guard lock(writeMutex_);
    const std::shared_ptr<Stream> s = writer_;
    if (!s || !s->writable) return;
    if (s->writing) {
      s->queued.push_back(std::move(bytes));
      return;
    }
    const ssize_t n = ::send(s->socket.native_handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n == static_cast<ssize_t>(bytes.size())) return;
    // Partial, would block, or failed: the async write finishes the job or reports the error.
    s->queued.push_back(n > 0 ? bytes.substr(static_cast<std::size_t>(n)) : std::move(bytes));
    s->writing = true;
    asio::post(io_, [this, s] { WriteNext(s); });
  }

  void Close() override {
    // No write reaches the stream once Close returns; its events stop on the I/O thread.
    DetachWriter();
    asio::post(io_, [this] {
      if (stream_) Stop(*stream_);
      stream_.reset();
    });
  }

  Clock::time_point Now() const override { return Clock::now(); }

private:
  void DetachWriter() {
    std::lock_guard lock(writeMutex_);
    if (writer_) writer_->writable = false;
    writer_.reset();
  }

  void Stop(Stream& s) {
    {
      std::lock_guard lock(writeMutex_);  // no direct write is using the socket past here
      s.writable = false;
      if (writer_.get() == &s) writer_.reset();
    }
    s.done = true;
    asio::error_code ignored;
    s.resolver.cancel();
    s.timer.cancel();
    s.socket.shutdown(tcp::socket::shutdown_both, ignored);
    s.socket.close(ignored);
  }

  void Finish(const std::shared_ptr<Stream>& s, const std::string& reason) {
    if (s->done) return;
    auto closed = s->events.closed;
    Stop(*s);
    if (closed) closed(reason);
  }

  void Resolve(const std::shared_ptr<Stream>& s, const std::string& host, std::uint16_t port) {
    s->resolver.async_resolve(host, std::to_string(port), [this, s, host, port](const asio::error_code& ec,
                                                                                tcp::resolver::results_type results) {
      if (s->done) return;
      if (ec) {
        Finish(s, "cannot resolve " + host + ": " + ec.message());
        return;
      }
      asio::async_connect(s->socket, results, [this, s, host, port](const asio::error_code& ec2, const tcp::endpoint&) {
        if (s->done) return;
        if (ec2) {
          Finish(s, "cannot connect to " + host + ":" + std::to_string(port) + ": " + ec2.message());
          return;
        }
        asio::error_code ignored;
        s->socket.set_option(tcp::no_delay(true), ignored);
        {
          std::lock_guard lock(writeMutex_);
          s->writable = true;
          writer_ = s;
        }
        if (s->events.connected) s->events.connected();
        if (s->done) return;
        Read(s);
        Tick(s);
      });
    });
  }

  void Read(const std::shared_ptr<Stream>& s) {
    s->socket.async_read_some(asio::buffer(s->readBuffer), [this, s](const asio::error_code& ec, std::size_t n) {
      if (s->done) return;
      if (ec) {
        Finish(s, ec == asio::error::eof ? std::string("connection closed by the server")
                                         : "connection lost: " + ec.message());
        return;
      }
      if (s->events.received) s->events.received(std::string_view(s->readBuffer.data(), n));
      if (!s->done) Read(s);
    });
  }

  void WriteNext(const std::shared_ptr<Stream>& s) {
    std::vector<asio::const_buffer> buffers;
    {
      std::lock_guard lock(writeMutex_);
      if (s->done || !s->writable) return;
      s->inFlight.swap(s->queued);
      s->queued.clear();
      for (const std::string& b : s->inFlight) buffers.emplace_back(asio::buffer(b));
    }
    asio::async_write(s->socket, buffers, [this, s](const asio::error_code& ec, std::size_t) {
      if (s->done) return;
      if (ec) {
        Finish(s, "send failed: " + ec.message());
        return;
      }
      bool more = false;
      {
        std::lock_guard lock(writeMutex_);
        s->inFlight.clear();
        more = !s->queued.empty();
        if (!more) s->writing = false;
      }
      if (more) WriteNext(s);
    });
  }

  void Tick(const std::shared_ptr<Stream>& s) {
    s->timer.expires_after(tick_);
    s->timer.async_wait([this, s](const asio::error_code& ec) {
      if (ec || s->done) return;
      if (s->events.tick) s->events.tick();
      if (!s->done) Tick(s);
    });
  }

  std::chrono::milliseconds tick_;
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::shared_ptr<Stream> stream_;  // I/O thread only
  std::mutex writeMutex_;
  std::shared_ptr<Stream> writer_;  // the stream that takes writes, guarded by writeMutex_
  std::thread thread_;              // last: started once the rest exists
};

}  // namespace

std::unique_ptr<Transport> MakeTcpTransport(std::chrono::milliseconds tickInterval) {
  if (tickInterval <= std::chrono::milliseconds::zero()) tickInterval = std::chrono::milliseconds(100);
  return Impaired(std::make_unique<TcpTransport>(tickInterval));
}

}  // namespace tb::pomelo
