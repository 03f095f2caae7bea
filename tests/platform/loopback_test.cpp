// How test programs take their loopback ports: by binding, chunk by chunk under lock files,
// and with one line naming TB_TEST_PORT_BASE when no chunk is free.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "support/Loopback.h"

namespace {

// A TCP socket listening on 127.0.0.1:port; -1 when that failed.
int Listen(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0) return -1;
  return fd;
}

}  // namespace

TEST(LoopbackPorts, ABlockIsTakenOnlyWhenItsPortsBindAndNoneLeftIsSaidInOneLineNamingTheSetting) {
  // A chunk no test program holds, whose ports bind, beyond the range the others take theirs
  // from: this test holds every chunk of its own range for a moment.
  const tbtest::PortRange range = tbtest::TestPortRange();
  int chunk = 0, lock = -1;
  for (int c = std::max(range.end, 40000); c + 10000 <= 65536 && !chunk; c += tbtest::kPortChunk) {
    lock = tbtest::ClaimChunk(c);
    if (lock >= 0 && tbtest::PortsFree(c, tbtest::kPortChunk)) chunk = c;
    else if (lock >= 0) close(lock);
  }
  ASSERT_NE(chunk, 0);
  // The range from there on: every other chunk held (by this process or others), and in the
  // free one another program listens.
  const char* before = std::getenv("TB_TEST_PORT_BASE");
  const std::string saved = before ? before : "";
  setenv("TB_TEST_PORT_BASE", std::to_string(chunk).c_str(), 1);
  std::vector<int> held;
  for (int c = chunk + tbtest::kPortChunk; c < chunk + 10000; c += tbtest::kPortChunk)
    if (int fd = tbtest::ClaimChunk(c); fd >= 0) held.push_back(fd);
  const int listener = Listen(chunk + 5);
  ASSERT_GE(listener, 0);
  close(lock);

  testing::internal::CaptureStderr();
  const int none = tbtest::FreePortBlock(tbtest::kPortChunk);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(none, 0) << "a chunk with a listening port";
  EXPECT_NE(said.find("set TB_TEST_PORT_BASE to the first of 10,000 free ports"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  // Once the port is given up, the same chunk is found.
  close(listener);
  EXPECT_EQ(tbtest::FreePortBlock(tbtest::kPortChunk), chunk);
  for (int fd : held) close(fd);
  if (before) setenv("TB_TEST_PORT_BASE", saved.c_str(), 1);
  else unsetenv("TB_TEST_PORT_BASE");
}
