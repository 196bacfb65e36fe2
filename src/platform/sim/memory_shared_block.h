#pragma once
// MemorySharedBlock and MemoryNamedMutex: the shared block and its lock inside one
// process, for tests and for a desk that was given no desktop implementation. Two
// objects opened under the same name share the same bytes and the same lock, as two
// programs would. A double made with fail = true refuses to open (the block or the
// lock could not be created). Any thread; the name table is locked.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/shared_block.h"

namespace platform {

class MemorySharedBlock final : public SharedBlock {
 public:
  explicit MemorySharedBlock(bool fail = false) : fail_(fail) {}
  ~MemorySharedBlock() override { close(); }
  bool open(const std::string& name, size_t size) override;
  void close() override { bytes_.reset(); }
  unsigned char* data() override { return bytes_ ? bytes_->data() : nullptr; }
  size_t size() const override { return bytes_ ? bytes_->size() : 0; }

 private:
  bool fail_;
  std::shared_ptr<std::vector<unsigned char>> bytes_;
};

class MemoryNamedMutex final : public NamedMutex {
 public:
  explicit MemoryNamedMutex(bool fail = false) : fail_(fail) {}
  ~MemoryNamedMutex() override { close(); }
  bool open(const std::string& name) override;
  void close() override { mutex_.reset(); }
  bool lock() override;
  void unlock() override;
  // Lock calls so far (tests check that every access was guarded).
  int locks() const { return locks_; }
  bool held() const { return held_; }

 private:
  bool fail_;
  std::shared_ptr<std::mutex> mutex_;
  int locks_ = 0;
  bool held_ = false;
};

}  // namespace platform
