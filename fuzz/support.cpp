/*
 * Copies the input into an anonymous memory file, reachable by path while the object lives.
 */
#include "support.h"

#include <sys/mman.h>
#include <unistd.h>

namespace fuzzing {

MemoryFile::MemoryFile(const uint8_t* data, size_t size) {
  fd_ = ::memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd_ < 0) return;
  size_t done = 0;
  while (done < size) {
    // A write may take fewer bytes than asked, so the loop continues from done.
    ssize_t w = ::write(fd_, data + done, size - done);
    if (w <= 0) break;
    done += size_t(w);
  }
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace fuzzing
