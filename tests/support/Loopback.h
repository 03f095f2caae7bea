#pragma once
// Free ports and readiness checks on 127.0.0.1 for tests and benchmarks that start servers.
// Ports come from TB_TEST_PORT_BASE .. TB_TEST_PORT_BASE + 9999 when it is set, so that two runs
// on one machine can be given ranges apart; otherwise from 20000 .. 59999.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>

namespace tbtest {

/// Whether a port can be bound on 127.0.0.1 for `type` (SOCK_STREAM or SOCK_DGRAM).
inline bool PortFree(std::uint16_t port, int type) {
  const int fd = socket(AF_INET, type, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

/// The first of `count` consecutive ports, TCP and UDP, that were free a moment ago; 0 when none
/// was found. Blocks are picked at random in the range so parallel test programs rarely meet.
inline int FreePortBlock(int count) {
  const char* base = std::getenv("TB_TEST_PORT_BASE");
  const int low = base ? std::atoi(base) : 20000;
  const int span = base ? 10000 : 40000;
  if (low <= 0 || low + span > 65536 || count <= 0 || count > span) return 0;
  std::mt19937 rng(static_cast<unsigned>(getpid()) ^
                   static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> pick(0, span / count - 1);
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int first = low + pick(rng) * count;
    bool free = true;
    for (int p = first; p < first + count && free; ++p)
      free = PortFree(static_cast<std::uint16_t>(p), SOCK_STREAM) && PortFree(static_cast<std::uint16_t>(p), SOCK_DGRAM);
    if (free) return first;
  }
  return 0;
}

/// A port, TCP and UDP, that was free a moment ago (0 when none could be found).
inline std::uint16_t FreePort() { return static_cast<std::uint16_t>(FreePortBlock(1)); }

/// Whether something accepts TCP connections on the port.
inline bool Listening(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (fd >= 0) close(fd);
  return ok;
}

}  // namespace tbtest
