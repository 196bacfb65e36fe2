#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "platform/safe_file.h"

namespace platform {

FileLock::~FileLock() { unlock(); }

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    unlock();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

FileLock::Result FileLock::lock(const std::string& lockPath) {
  unlock();
  for (int round = 0; round < 8; ++round) {
    if (KindOf(lockPath) == EntryKind::Link && ::unlink(lockPath.c_str()) != 0 && errno != ENOENT)
      return Result::Unavailable;
    int fd;
    do {
      fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == ELOOP) continue;  // a link appeared meanwhile: removed next round
      return Result::Unavailable;
    }
    if (KindOf(lockPath) != EntryKind::Regular) {
      ::close(fd);
      return Result::Unavailable;
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
      const int error = errno;
      ::close(fd);
      return error == EAGAIN || error == EACCES ? Result::Busy : Result::Unavailable;
    }
    // The holder removes the file when it lets go: a lock taken on a file that has
    // been removed or replaced meanwhile protects nothing, so try again.
    if (!SameFile(fd, lockPath)) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    path_ = lockPath;
    return Result::Locked;
  }
  return Result::Unavailable;
}

void FileLock::unlock() {
  if (fd_ < 0) return;
  // Removed while still held, so that nobody locks a file on its way out.
  if (SameFile(fd_, path_)) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace platform
