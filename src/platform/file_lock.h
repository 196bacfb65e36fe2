#pragma once
// FileLock: an advisory lock on one book, held while a desk has the book open for
// editing, so that a second desk (in this process or another) cannot edit it at the
// same time. The lock is an open-file-description lock (fcntl F_OFD_SETLK) on a lock
// file beside the book; the kernel drops it when the holder exits, however it
// ends, so a killed desk never leaves a book locked. The lock file is removed when
// the lock is released.
//
// Owns one descriptor while locked; movable, not copyable. Engine thread only.

#include <string>

namespace platform {

class FileLock {
 public:
  enum class Result {
    Locked,       // this object holds the lock now
    Busy,         // someone else holds it
    Unavailable,  // the lock file cannot be made (e.g. a read-only folder)
  };

  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;

  // Takes the lock on lockPath without waiting (an existing lock is released first).
  // A symbolic link at lockPath is removed, never followed.
  Result lock(const std::string& lockPath);
  // Releases the lock and removes the lock file; nothing when not locked.
  void unlock();
  bool held() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace platform
