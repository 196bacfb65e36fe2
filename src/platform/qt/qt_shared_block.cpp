/*
 * Gives processes a common block of memory and a lock, each found by name. Both classes first turn
 * the name into a key file through PrivateKeyFile, with the ending .block or .lock, so one name
 * can serve both. The block passes the file's path to Qt as its native key, while the mutex opens
 * the file and locks the descriptor. Opening either one again closes its earlier opening first.
 */
#include "platform/qt/qt_shared_block.h"

#include <QSharedMemory>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <cerrno>
#include <algorithm>
#include <unistd.h>

namespace platform {
namespace {

// A folder of this user's only (owned by the user, no access for others).
bool PrivateFolder(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) {
    if (::mkdir(folder.c_str(), 0700) != 0) return false;
    if (::lstat(folder.c_str(), &st) != 0) return false;
  }
  // lstat describes a link itself, so a link to a folder fails S_ISDIR. Mode 0755 & 077 leaves 055
  // and is refused.
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool EnsureFolders(const std::string& path) {
  // Each missing level is made 0700; only the last must be private.
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    // For "/run/user/1000/ORV-Moriva" the parts are /run, /run/user and /run/user/1000;
    // PrivateFolder makes the last level.
    const std::string part = path.substr(0, at);
    struct stat st {};
    if (::stat(part.c_str(), &st) != 0 && ::mkdir(part.c_str(), 0700) != 0) return false;
  }
  return PrivateFolder(path);
}

}  // namespace

std::string PrivateKeyFile(const std::string& name) {
  std::string folder;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    folder = std::string(runtime) + "/ORV-Moriva";
  } else {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) return {};
    folder = cache.toStdString() + "/ORV/Moriva/ipc";
  }
  if (!EnsureFolders(folder)) return {};
  const std::string file = folder + "/" + name;
  // Without O_EXCL an existing file is accepted, so later openers reach the same key.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  ::close(fd);
  return file;
}

QtSharedBlock::QtSharedBlock() = default;
QtSharedBlock::~QtSharedBlock() { close(); }

bool QtSharedBlock::open(const std::string& name, size_t size) {
  close();
  const std::string key = PrivateKeyFile(name + ".block");
  if (key.empty() || size == 0) return false;
  memory_ = std::make_unique<QSharedMemory>();
  memory_->setNativeKey(QString::fromStdString(key));
  if (memory_->create(qsizetype(size), QSharedMemory::ReadWrite)) {
    // Only the creator clears the block; attaching below keeps the bytes already there.
    std::fill_n(static_cast<unsigned char*>(memory_->data()), size, 0);
    return true;
  }
  if (memory_->error() == QSharedMemory::AlreadyExists &&
      memory_->attach(QSharedMemory::ReadWrite) && size_t(memory_->size()) >= size)
    return true;
  memory_.reset();
  return false;
}

void QtSharedBlock::close() {
  if (memory_ && memory_->isAttached()) memory_->detach();
  memory_.reset();
}

unsigned char* QtSharedBlock::data() {
  return memory_ && memory_->isAttached() ? static_cast<unsigned char*>(memory_->data()) : nullptr;
}

size_t QtSharedBlock::size() const {
  return memory_ && memory_->isAttached() ? size_t(memory_->size()) : 0;
}

QtNamedMutex::QtNamedMutex() = default;
QtNamedMutex::~QtNamedMutex() { close(); }

bool QtNamedMutex::open(const std::string& name) {
  close();
  const std::string key = PrivateKeyFile(name + ".lock");
  if (key.empty()) return false;
  fd_ = ::open(key.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  return fd_ >= 0;
}

void QtNamedMutex::close() {
  if (held_) unlock();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool QtNamedMutex::lock() {
  // A second flock on the same descriptor would succeed, and one unlock would then end both holds,
  // so a repeated lock fails here.
  if (fd_ < 0 || held_) return false;
  int r = 0;
  // A signal can interrupt the wait, which then starts again.
  do r = ::flock(fd_, LOCK_EX);
  while (r != 0 && errno == EINTR);
  held_ = r == 0;
  return held_;
}

void QtNamedMutex::unlock() {
  if (fd_ < 0 || !held_) return;
  held_ = false;
  ::flock(fd_, LOCK_UN);
}

}  // namespace platform
