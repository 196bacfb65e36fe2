#pragma once
// QtSharedBlock and QtNamedMutex: the shared block and its lock between programs of
// the desktop session. The block is a QSharedMemory segment (mode 0600); the lock is
// an exclusive file lock (flock), which the system releases when its holder dies.
// The names are private to the user: the key files of both live in the user's own
// runtime folder ($XDG_RUNTIME_DIR, else the user's cache folder, mode 0700), never
// in a shared temporary folder where another user could make a name first (Qt's
// QSystemSemaphore of this Qt version keeps its key there, so it is not used).
// GUI thread only.

#include <memory>

#include "platform/shared_block.h"

class QSharedMemory;

namespace platform {

class QtSharedBlock final : public SharedBlock {
 public:
  QtSharedBlock();
  ~QtSharedBlock() override;
  bool open(const std::string& name, size_t size) override;
  void close() override;
  unsigned char* data() override;
  size_t size() const override;

 private:
  std::unique_ptr<QSharedMemory> memory_;
};

class QtNamedMutex final : public NamedMutex {
 public:
  QtNamedMutex();
  ~QtNamedMutex() override;
  bool open(const std::string& name) override;
  void close() override;
  bool lock() override;
  void unlock() override;

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The key file of name in the user's private folder, created when missing ("" when
// no private folder can be had).
std::string PrivateKeyFile(const std::string& name);

}  // namespace platform
