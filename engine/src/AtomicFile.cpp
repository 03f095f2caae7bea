/*
 * Swaps in new file content through a flushed temporary beside the target, so a reader opening the
 * path meets the old content or the new, not a half-written mix.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace engine {

bool WriteFileAtomically(const std::string& path, const std::string& content, const std::function<void()>& beforeRename) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  size_t written = 0;
  // A write may take less than asked: if 6 of 10 bytes go, the next pass sends 4 from offset 6.
  while (written < content.size()) {
    ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n <= 0) {
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    written += static_cast<size_t>(n);
  }
  bool ok = ::fsync(fd) == 0;
  // Calling close first releases the descriptor even when the flush failed.
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (beforeRename) beforeRename();
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace engine
