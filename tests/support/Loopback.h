#pragma once
// Free ports and readiness checks on 127.0.0.1 for tests and benchmarks that start servers.
// Ports come from TB_TEST_PORT_BASE .. TB_TEST_PORT_BASE + 9999 when it is set, so that two runs
// on one machine can be given ranges apart; otherwise from 20000 up to the kernel's ephemeral
// range, where no outgoing connection can take a port between the check and a server's bind.
// Ports are handed out in chunks of 100, each held by a lock file for the life of the process,
// so test programs running side by side never pick the same chunk.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

inline bool PortsFree(int first, int count) {
  for (int p = first; p < first + count; ++p)
    if (!PortFree(static_cast<std::uint16_t>(p), SOCK_STREAM) || !PortFree(static_cast<std::uint16_t>(p), SOCK_DGRAM))
      return false;
  return true;
}

inline constexpr int kPortChunk = 100;

/// The ports tests may listen on: [first, end).
struct PortRange {
  int first = 0, end = 0;
};

inline PortRange TestPortRange() {
  if (const char* base = std::getenv("TB_TEST_PORT_BASE")) return {std::atoi(base), std::atoi(base) + 10000};
  int ephemeralLow = 32768, ephemeralHigh = 60999;
  std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeralLow >> ephemeralHigh;
  if (ephemeralLow - 20000 >= 10 * kPortChunk) return {20000, ephemeralLow};
  return {ephemeralHigh + 1, 65536};
}

/// Takes the chunk starting at `first` for this process: the descriptor of its lock file, held
/// until closed or the process ends; -1 when another process holds the chunk.
inline int ClaimChunk(int first) {
  const std::string dir = "/tmp/tilebrawl-test-ports";
  if (mkdir(dir.c_str(), 0777) == 0) chmod(dir.c_str(), 01777);
  const int fd = open((dir + "/" + std::to_string(first)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  close(fd);
  return -1;
}

/// The one line a test program writes when it finds no free block in `range`.
inline std::string NoFreePortsLine(PortRange range, int count) {
  return "tests: no " + std::to_string(count) + " free loopback ports in a row between " + std::to_string(range.first) +
         " and " + std::to_string(range.end - 1) +
         " (other programs or test runs hold them); set TB_TEST_PORT_BASE to the first of 10,000 free ports";
}

/// The first of `count` consecutive ports, TCP and UDP, that were free a moment ago and that no
/// other test program holds; 0 when none was found (said once on stderr).
inline int FreePortBlock(int count) {
  const PortRange range = TestPortRange();
  const int chunks = (count + kPortChunk - 1) / kPortChunk;
  const int slots = (range.end - range.first) / kPortChunk - chunks + 1;
  auto none = [&] {
    static bool said = false;
    if (!said) std::fprintf(stderr, "%s\n", NoFreePortsLine(range, count).c_str());
    said = true;
    return 0;
  };
  if (range.first <= 0 || range.end > 65536 || count <= 0 || slots <= 0) return none();
  std::mt19937 rng(static_cast<unsigned>(getpid()) ^
                   static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  const int start = std::uniform_int_distribution<int>(0, slots - 1)(rng);
  for (int i = 0; i < slots; ++i) {
    const int first = range.first + ((start + i) % slots) * kPortChunk;
    std::vector<int> locks;
    for (int c = 0; c < chunks; ++c) {
      const int fd = ClaimChunk(first + c * kPortChunk);
      if (fd < 0) break;
      locks.push_back(fd);
    }
    if (static_cast<int>(locks.size()) == chunks && PortsFree(first, count)) return first;
    for (int fd : locks) close(fd);
  }
  return none();
}

/// A port, TCP and UDP, that was free a moment ago (0 when none could be found): the next one of
/// a chunk this process holds.
inline std::uint16_t FreePort() {
  static int next = 0, end = 0;
  while (true) {
    if (next == end) {
      next = FreePortBlock(kPortChunk);
      if (next == 0) return 0;
      end = next + kPortChunk;
    }
    const int port = next++;
    if (PortsFree(port, 1)) return static_cast<std::uint16_t>(port);
  }
}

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
